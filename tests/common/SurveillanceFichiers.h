// What tests of hostile texts look at: a folder watched for any file opened
// or read in it, and whether a picture holds a pure colour that only the
// hostile text asks for.
#pragma once

#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

#include <functional>

// Watches a folder for any file opened or read in it.
class Surveillance {
public:
    explicit Surveillance(const QString& ADossier)
    {
        FFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (FFd >= 0)
            inotify_add_watch(FFd, QFile::encodeName(ADossier).constData(), IN_OPEN | IN_ACCESS);
    }
    ~Surveillance()
    {
        if (FFd >= 0)
            close(FFd);
    }
    Surveillance(const Surveillance&) = delete;
    Surveillance& operator=(const Surveillance&) = delete;
    bool Valide() const { return FFd >= 0; }
    // Whether anything was opened or read since the last call.
    bool Acces()
    {
        alignas(inotify_event) char tampon[4096];
        bool acces = false;
        while (read(FFd, tampon, sizeof tampon) > 0)
            acces = true;
        return acces;
    }

private:
    int FFd = -1;
};

// Whether a pixel of AImage is of the pure colour AEst tells.
inline bool ContientCouleur(const QImage& AImage, const std::function<bool(const QColor&)>& AEst)
{
    const QImage image = AImage.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (AEst(image.pixelColor(x, y)))
                return true;
    return false;
}
