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
