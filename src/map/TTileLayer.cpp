#include "TTileLayer.h"
#include "TTileMap.h"
#include "WebMercator.h"
#include <QDir>
#include <algorithm>

namespace {

// A folder name made only of safe characters, so that a layer name can never
// point outside the cache folder.
QString SafeFolderName(const QString& Name)
{
    QString Safe;
    for (QChar C : Name)
        Safe += (C.isLetterOrNumber() || C == u'_' || C == u'-') ? C : QChar(u'_');
    return Safe.isEmpty() ? QStringLiteral("_") : Safe;
}

} // namespace

TTileLayer::TTileLayer(QString AName, TTileMap* AMap) : FName(std::move(AName)), FMap(AMap) {}

void TTileLayer::SetName(const QString& Value)
{
    FName = Value;
    Changed();
}

void TTileLayer::SetTileName(TTileNameCallback Value)
{
    FTileName = std::move(Value);
    Changed();
}

void TTileLayer::SetFormat(TTileFormat Value)
{
    FFormat = Value;
    Changed();
}

QString TTileLayer::Extension() const
{
    return FFormat == TTileFormat::tfJPEG ? QStringLiteral("jpg") : QStringLiteral("png");
}

void TTileLayer::SetMinZoom(int Value)
{
    FMinZoom = std::clamp(Value, 0, WebMercator::MaxZoomLevel);
    FMaxZoom = std::max(FMaxZoom, FMinZoom);
    Changed();
}

void TTileLayer::SetMaxZoom(int Value)
{
    FMaxZoom = std::clamp(Value, 0, WebMercator::MaxZoomLevel);
    FMinZoom = std::min(FMinZoom, FMaxZoom);
    Changed();
}

void TTileLayer::SetLocalCache(const QString& Value)
{
    FLocalCache = Value;
    Changed();
}

void TTileLayer::SetDaysInCache(int Value)
{
    FDaysInCache = std::max(Value, 0);
    Changed();
}

QString TTileLayer::CacheFileName(int z, int x, int y) const
{
    if (FLocalCache.isEmpty())
        return {};
    return QDir(FLocalCache).filePath(QStringLiteral("%1/%2/%3/%4.%5")
                                          .arg(SafeFolderName(FName), QString::number(z), QString::number(x),
                                               QString::number(y), Extension()));
}

QString TTileLayer::TileKey(int z, int x, int y) const
{
    return QStringLiteral("%1|%2/%3/%4").arg(FName, QString::number(z), QString::number(x), QString::number(y));
}

QString TTileLayer::TileUrl(int x, int y, int z) const
{
    return FTileName ? FTileName(x, y, z) : QString();
}

void TTileLayer::Changed()
{
    if (FMap)
        FMap->LayerChanged();
}
