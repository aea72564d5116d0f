#pragma once
// The one exception type of the program. Every failure is raised as an
// Exception carrying a message for the user; the user interface shows the
// message in an error dialog and goes on.
#include <QString>
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}

    // Convenience: Exception::fmt("Cannot open %1.", path)
    template <typename... Args>
    static Exception fmt(const QString& pattern, Args&&... args)
    {
        return Exception(pattern.arg(std::forward<Args>(args)...));
    }

    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};
