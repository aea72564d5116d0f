#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of the web lookups: it serves
// answers written for the test, one connection per request, and records the
// requests. Runs in the test's thread: the client's wait spins the event loop
// that serves it.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

namespace TestSupport {

class TestHttpServer {
public:
    struct Reply {
        enum Mode { Answer, Silent, Drop };
        int status = 200;
        QByteArray contentType = "text/xml";
        QByteArray body;
        Mode mode = Answer;
    };

    // Answers by the request's path without its query; 404 for other paths.
    QHash<QByteArray, Reply> routes;
    // When set, answers every request instead of routes (target = path?query).
    std::function<Reply(const QByteArray& target)> handler;
    QList<QByteArray> requests; // request targets, in order

    TestHttpServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
    }

    quint16 port() const { return m_server.serverPort(); }
    QString hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }
    QString base() const { return QStringLiteral("http://") + hostPort(); }

    static Reply xml(const QByteArray& body) { return {200, "text/xml", body, Reply::Answer}; }
    static Reply json(const QByteArray& body) { return {200, "application/json", body, Reply::Answer}; }

private:
    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(&m_server);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
        }
    }

    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QByteArray target = buffer.left(buffer.indexOf("\r\n")).split(' ').value(1);
        buffer.clear();
        requests << target;
        const Reply reply = handler ? handler(target) : routes.value(target.split('?').first(), Reply{404, "text/plain", "not here", Reply::Answer});
        if (reply.mode == Reply::Silent)
            return; // the connection stays open and nothing comes
        if (reply.mode == Reply::Drop) {
            socket->abort();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + (reply.status == 200 ? " OK" : " Failed") + "\r\n";
        if (!reply.contentType.isEmpty())
            head += "Content-Type: " + reply.contentType + "\r\n";
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
        socket->write(head + reply.body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// A small picture in a format ("JPEG", "PNG") of one colour.
inline QByteArray pictureBytes(const char* format, QRgb color = 0xffcc2020)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace TestSupport
