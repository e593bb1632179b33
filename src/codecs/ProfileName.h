#pragma once

#include <QByteArrayView>
#include <QString>

// The name an ICC profile gives itself: its description tag ('desc' of
// version 2, or the Japanese, else English, else first entry of a version 4
// 'mluc'). Empty when the profile has none or is damaged.
QString ProfileDescription(QByteArrayView profile);
