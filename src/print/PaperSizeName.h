#pragma once

#include <QString>

// The name of a printer paper-size code (the codes QPageSize::windowsId()
// gives); empty for a code the table does not hold.
QString PaperSizeName(int code);
