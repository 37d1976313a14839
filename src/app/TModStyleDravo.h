// The style and image module: created once, before any window, and owned by
// the application. Windows and frames take their button images from its
// ImageList2 by index.
//
// The first module made also gives the program its look where Qt's own
// falls short of reading well: one selection colour pair for every list,
// grid, edit and calendar (white on a dark blue, in the active window and
// in the others), weekend days of a calendar in a red that reads on its
// background, and a focus mark (a black and a white line) that stands out
// on any background.
#pragma once
#include "TImageList.h"
#include <QColor>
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

    // The selection's background and text: 5.9:1 (Qt's default blue gives
    // 3.7:1 and its grey of an inactive window less).
    static inline const QColor CouleurSelection = QColor(0x1c, 0x67, 0xa8);
    static inline const QColor CouleurTexteSelection = QColor(Qt::white);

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
