#pragma once

#include <QString>
#include <optional>

// The number a text holds, as the program's text fields understand it: blanks
// around it are allowed, '.' is the decimal point; anything else is no number.
std::optional<double> ParseNumber(const QString& text);

// Real numbers written in their shortest decimal form: 1770, 9.75, -0.5.
QString ShortestNumberText(double value);

// Rounds to the nearest whole number, halves to the even neighbour.
qint64 RoundHalfEven(double value);

// A 16-bit integer from a text (rounded as above); nullopt when the text is no
// number or out of range.
std::optional<int> ParseInt16(const QString& text);

// "True"/"False" and numbers (non-zero is true), as a check box takes them.
std::optional<bool> ParseTruth(const QString& text);
inline QString TruthText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}
