#pragma once

#include <QString>

// Answers the folder chooser as a user would, once it shows: types text into
// Text1 and presses "Ok". When the chooser refuses the text and stays open,
// it presses "ｷｬﾝｾﾙ" too unless told to leave it open.
void AnswerChooserLater(const QString& text, bool cancelWhenRefused = true);
// Presses "ｷｬﾝｾﾙ" once the chooser shows.
void CancelChooserLater();
// Closes the chooser by its close box once it shows.
void CloseChooserLater();
