#pragma once

#include <QString>
#include <stdexcept>

// A failure with the platform's description text. Commands catch it and show
// their own label followed by Description().
class TarnivoError : public std::runtime_error
{
public:
    explicit TarnivoError(const QString& description)
        : std::runtime_error(description.toStdString()), description_(description)
    {
    }
    const QString& Description() const { return description_; }

private:
    QString description_;
};

// The system's own description of an error number (strerror), the text every
// "label + description" message shows.
QString SystemErrorText(int errorNumber);

// A failed system call: the description is the system's text for the error
// number, which callers may look at through the questions below.
class SystemError : public TarnivoError
{
public:
    explicit SystemError(int errorNumber);
    int ErrorNumber() const { return errorNumber_; }
    // Nothing is at the path, or a part of it is no folder.
    bool NothingThere() const;

private:
    int errorNumber_;
};
