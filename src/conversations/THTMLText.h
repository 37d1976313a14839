// A read-only HTML text control for message texts.
//
// Message texts come from other devices and are shown as HTML without
// escaping, so simple markup (<b>, <i>, <font color=..>) keeps working. Such a
// text must never make this device fetch anything: the document never loads a
// resource (no image, style sheet or file, local or on the network), and the
// control ignores the mouse, so links are never followed and a tap reaches the
// row underneath.
//
// The control's height is set by whoever measures the text (TMessageTexte);
// the document is built only when the control is painted, and dropped when
// the HTML changes, so a long list of bubbles keeps only plain strings.
#pragma once

#include <QTextDocument>
#include <QWidget>

#include <memory>

// A text document that never loads a resource: every image, style sheet or
// other resource is an empty one, and nothing is read or requested.
class TDocumentSansRessource : public QTextDocument {
    Q_OBJECT
public:
    explicit TDocumentSansRessource(QObject* AParent = nullptr);

protected:
    QVariant loadResource(int AType, const QUrl& AName) override;
};

class THTMLText : public QWidget {
    Q_OBJECT
public:
    explicit THTMLText(QWidget* AParent = nullptr);
    ~THTMLText() override;

    const QString& HTMLText() const { return FHtml; }
    void SetHTMLText(const QString& AValue);

    // Text size in pixels (the control's font size).
    int TailleTexte() const { return font().pixelSize(); }
    void SetTailleTexte(int APixels);

    QColor CouleurTexte() const { return FCouleur; }
    void SetCouleurTexte(const QColor& AValue);

    // The document as it is painted (built on demand).
    QTextDocument* Document() const;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    QString FHtml;
    QColor FCouleur = Qt::black;
    mutable std::unique_ptr<TDocumentSansRessource> FDocument;
};
