#include "TModStyleDravo.h"
#include "ImageList2Pictures.h"
#include <QCoreApplication>

TModStyleDravo* ModStyleDravo = nullptr;

TModStyleDravo::TModStyleDravo(QObject* Owner) : QObject(Owner), ImageList2(new TImageList(this))
{
    setObjectName(QStringLiteral("ModStyleDravo"));
    ImageList2->setObjectName(QStringLiteral("ImageList2"));
    for (const QString& Name : ImageList2Names())
        ImageList2->Add(Name, ImageList2Picture(Name));
    if (!ModStyleDravo)
        ModStyleDravo = this;
}

TModStyleDravo::~TModStyleDravo()
{
    if (ModStyleDravo == this)
        ModStyleDravo = nullptr;
}

const QStringList& TModStyleDravo::ImageList2Names()
{
    static const QStringList Names = {
        QStringLiteral("calibration_mark"),         QStringLiteral("plus"),
        QStringLiteral("minus"),                    QStringLiteral("FireB"),
        QStringLiteral("magnifying_glass"),         QStringLiteral("garbage_can"),
        QStringLiteral("garbage_container"),        QStringLiteral("sms"),
        QStringLiteral("window_gear"),              QStringLiteral("plus2"),
        QStringLiteral("add"),                      QStringLiteral("zoom_in"),
        QStringLiteral("navigate_minus"),           QStringLiteral("touch"),
        QStringLiteral("gear"),                     QStringLiteral("shape_hexagon"),
        QStringLiteral("tape_measure2"),            QStringLiteral("keyboard"),
        QStringLiteral("location_pin"),             QStringLiteral("location_pin_google"),
        QStringLiteral("location_pin_google2"),     QStringLiteral("bullet_ball_glass_blue48"),
        QStringLiteral("location_pin_google_add"),  QStringLiteral("photographic_filters"),
        QStringLiteral("view"),                     QStringLiteral("document_find"),
        QStringLiteral("fireC"),                    QStringLiteral("fire-c"),
        QStringLiteral("fire-r"),                   QStringLiteral("Avion"),
        QStringLiteral("airplane6_target"),         QStringLiteral("point-cuve"),
        QStringLiteral("sms2"),                     QStringLiteral("led_red"),
        QStringLiteral("camera2"),                  QStringLiteral("check"),
        QStringLiteral("photo_landscape2"),         QStringLiteral("printer2"),
        QStringLiteral("mail"),                     QStringLiteral("factory2"),
        QStringLiteral("factory2_add"),             QStringLiteral("factory3"),
        QStringLiteral("drawing_utensils"),         QStringLiteral("set_square"),
        QStringLiteral("location_pin_delete"),      QStringLiteral("gps"),
        QStringLiteral("undo"),                     QStringLiteral("delete"),
        QStringLiteral("cloud_computing_updown"),
    };
    return Names;
}

TModStyleDravo* CreateModStyleDravo()
{
    if (!ModStyleDravo)
        new TModStyleDravo(QCoreApplication::instance());
    return ModStyleDravo;
}
