// The list of the entry screen's editor rows: the editors stacked top to
// bottom in a scrolling area, each in a row of its own height, then blank
// space so that the last rows can be scrolled up (above an on-screen
// keyboard). The editors are plain children of the list: screen readers see
// each of them with its name, Tab reaches them in the form's order, and the
// list scrolls to the editor that takes the focus.
//
// The list owns its rows: Vide and the destructor free them.
#pragma once

#include <QScrollArea>

#include <vector>

class QVBoxLayout;

class TListeChamps : public QScrollArea {
    Q_OBJECT
public:
    explicit TListeChamps(QWidget* AParent = nullptr);

    // Frees every row and the blank space.
    void Vide();
    // Appends ARangee (made by the caller; the list takes it) AHauteur high.
    void Ajoute(QWidget* ARangee, int AHauteur);
    // Blank space AHauteur high after the rows.
    void AjouteEspace(int AHauteur);

    int Count() const { return static_cast<int>(FRangees.size()); }
    // The row at AIndex, nullptr outside the list.
    QWidget* Rangee(int AIndex) const;
    int HauteurEspace() const { return FEspace; }

private:
    QWidget* FContenu;
    QVBoxLayout* FDisposition;
    std::vector<QWidget*> FRangees;
    int FEspace = 0;
};
