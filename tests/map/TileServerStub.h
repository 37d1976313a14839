// A tiny HTTP tile server on 127.0.0.1 for the map tests: every GET answers a
// 256-pixel picture of one colour (PNG when the path ends with ".png", JPEG
// otherwise), except paths marked as failing, which get status 500. Requests
// can be held back and released, to watch how many run at once.
#pragma once
#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <vector>

class TileServerStub {
public:
    static inline const QColor TileColor{0x20, 0x90, 0x40};

    TileServerStub()
    {
        QObject::connect(&FServer, &QTcpServer::newConnection, &FServer, [this] {
            while (QTcpSocket* Socket = FServer.nextPendingConnection()) {
                QObject::connect(Socket, &QTcpSocket::readyRead, Socket, [this, Socket] { Read(Socket); });
                QObject::connect(Socket, &QTcpSocket::disconnected, Socket, &QObject::deleteLater);
            }
        });
    }

    bool Listen() { return FServer.listen(QHostAddress(QHostAddress::LocalHost), 0); }
    void Close() { FServer.close(); }
    QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(FServer.serverPort()); }

    // Paths answered with status 500 until removed.
    QSet<QString> Failing;
    // While true, requests wait in Held until Release().
    bool Hold = false;
    std::vector<std::pair<QPointer<QTcpSocket>, QString>> Held;
    // Requests seen per path, and the most held at once.
    QHash<QString, int> Requests;
    int MostHeld = 0;

    int TotalRequests() const
    {
        int Total = 0;
        for (int N : Requests)
            Total += N;
        return Total;
    }

    void Release()
    {
        Hold = false;
        auto Waiting = std::move(Held);
        Held.clear();
        for (auto& [Socket, Path] : Waiting)
            if (Socket)
                Answer(Socket, Path);
    }

private:
    void Read(QTcpSocket* Socket)
    {
        QByteArray& Buffer = FBuffers[Socket];
        Buffer += Socket->readAll();
        if (!Buffer.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> RequestLine = Buffer.left(Buffer.indexOf("\r\n")).split(' ');
        FBuffers.remove(Socket);
        const QString Path = RequestLine.size() >= 2 ? QString::fromLatin1(RequestLine[1]) : QString();
        Requests[Path] += 1;
        if (Hold) {
            Held.emplace_back(Socket, Path);
            MostHeld = std::max(MostHeld, static_cast<int>(Held.size()));
            return;
        }
        Answer(Socket, Path);
    }

    void Answer(QTcpSocket* Socket, const QString& Path)
    {
        QByteArray Head;
        QByteArray Body;
        if (Failing.contains(Path)) {
            Body = "server error";
            Head = "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/plain\r\n";
        } else {
            QImage Tile(256, 256, QImage::Format_RGB32);
            Tile.fill(TileColor);
            {
                // The tile's path written on it, and its west and north edges,
                // so that a screenshot shows where each tile went.
                QPainter Painter(&Tile);
                Painter.setPen(Qt::white);
                Painter.drawLine(0, 0, 255, 0);
                Painter.drawLine(0, 0, 0, 255);
                Painter.drawText(QRect(30, 40, 200, 30), Qt::AlignLeft, Path);
            }
            QBuffer Out(&Body);
            Out.open(QIODevice::WriteOnly);
            const bool Png = Path.endsWith(QStringLiteral(".png"));
            Tile.save(&Out, Png ? "PNG" : "JPG");
            Head = Png ? "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n"
                       : "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\n";
        }
        Head += "Content-Length: " + QByteArray::number(Body.size()) + "\r\nConnection: close\r\n\r\n";
        Socket->write(Head + Body);
        Socket->disconnectFromHost();
    }

    QTcpServer FServer;
    QHash<QTcpSocket*, QByteArray> FBuffers;
};
