// The side of a request manager that a provider can notify, and the version
// string every component of the request manager carries.
#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

// Version of the request-manager components.
inline const QString RqVersion = QStringLiteral("1.0.0.1");

class TRqManagerBase : public QObject {
    Q_OBJECT
public:
    explicit TRqManagerBase(QObject* AOwner = nullptr);
    ~TRqManagerBase() override;

    // Ids of requests that a text referred to and the provider did not have
    // (or that referred back to themselves); never cleared, duplicates kept.
    QStringList& ReferencesManquantes() { return FReferencesManquantes; }
    const QStringList& ReferencesManquantes() const { return FReferencesManquantes; }

    const QString& version() const { return Fversion; }
    // Ignores every value: the version is fixed.
    void Setversion(const QString&) {}

    // The provider this manager is registered with is being destroyed.
    virtual void OnProviderDestroy() = 0;
    // The provider's texts changed.
    virtual void OnProviderMaj() = 0;

protected:
    QStringList FReferencesManquantes;
    QString Fversion;
};
