// The style and image module: created once, before any window, and owned by
// the application. Windows and frames take their button images from its
// ImageList2 by index.
#pragma once
#include "TImageList.h"
#include <QObject>
#include <QStringList>

// Indexes of ImageList2 entries that buttons use.
namespace ImageList2Index {
constexpr int Add = 10;                  // zoom in
constexpr int NavigateMinus = 12;        // zoom out
constexpr int LocationPinGoogle2 = 20;   // coordinates
constexpr int DocumentFind = 25;         // commune search
constexpr int Check = 35;                // validate
constexpr int Gps = 45;                  // tile sources
constexpr int Delete = 47;               // cancel
constexpr int CloudComputingUpdown = 48; // load the reference data
} // namespace ImageList2Index

class TModStyleDravo : public QObject {
    Q_OBJECT
public:
    // The first module made becomes ModStyleDravo until it is destroyed.
    explicit TModStyleDravo(QObject* Owner = nullptr);
    ~TModStyleDravo() override;

    // The 49 entry names of ImageList2 in index order.
    static const QStringList& ImageList2Names();

    // The shared image list (owned by the module).
    TImageList* ImageList2;
};

// The module's one instance; null until it is created.
extern TModStyleDravo* ModStyleDravo;

// ModStyleDravo, made now (owned by the application object) when it does not
// exist yet.
TModStyleDravo* CreateModStyleDravo();
