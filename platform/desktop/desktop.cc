#include "platform/desktop/desktop.h"

#include <cstdlib>

#include <QByteArray>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace platform {

namespace {
bool env_set(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

QByteArray encode(const std::string& text)
{
    return QUrl::toPercentEncoding(QString::fromLocal8Bit(text.data(), qsizetype(text.size())));
}
} // namespace

bool gui_platform_available()
{
    return env_set("DISPLAY") || env_set("WAYLAND_DISPLAY") || env_set("QT_QPA_PLATFORM");
}

bool shell_open(const std::string& path)
{
    const QString local = QString::fromLocal8Bit(path.data(), qsizetype(path.size()));
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::current().absoluteFilePath(local)));
}

QUrl mail_url(const std::string& address, const std::string& subject, const std::string& body)
{
    // A body line ends with CR LF in a mail; lone line feeds are widened, CR LF stays.
    std::string crlf;
    crlf.reserve(body.size() + 16);
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\n' && (i == 0 || body[i - 1] != '\r'))
            crlf += '\r';
        crlf += body[i];
    }
    QByteArray url = "mailto:";
    url += QUrl::toPercentEncoding(QString::fromStdString(address), "@");
    url += "?subject=" + encode(subject);
    url += "&body=" + encode(crlf);
    return QUrl::fromEncoded(url, QUrl::StrictMode);
}

bool compose_mail(const std::string& address, const std::string& subject, const std::string& body)
{
    return QDesktopServices::openUrl(mail_url(address, subject, body));
}

} // namespace platform
