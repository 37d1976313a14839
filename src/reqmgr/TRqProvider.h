// A source of SQL request texts by request id, and the managers that draw on
// it. Ids compare exactly (case-sensitive).
#pragma once
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TRqManagerBase;

class TRqProvider : public QObject {
    Q_OBJECT
public:
    explicit TRqProvider(QObject* AOwner = nullptr);
    // Tells every registered manager (OnProviderDestroy), each call guarded.
    ~TRqProvider() override;

    // Request id -> SQL text.
    QHash<QString, QString>& ListeRequetes() { return FListeRequetes; }
    const QHash<QString, QString>& ListeRequetes() const { return FListeRequetes; }
    // Request id -> execution-parameter text (kept, never interpreted).
    QHash<QString, QString>& ListeParametresExecution() { return FListeParametresExecution; }
    const QHash<QString, QString>& ListeParametresExecution() const { return FListeParametresExecution; }

    const QString& SourceName() const { return FSourceName; }
    void SetSourceName(const QString& AValue) { FSourceName = AValue; }
    // False: the texts live in the component; True: they come from the database.
    bool UseBdd() const { return FUseBdd; }
    void SetUseBdd(bool AValue) { FUseBdd = AValue; }

    // Empties both dictionaries and drops the sorted id list.
    virtual void Rafraichir();
    // Exact lookup of ANom; ASql receives the text when found.
    bool GetRequete(const QString& ANom, QString& ASql) const;
    // The ids sorted without regard to case; built on first use after
    // construction or Rafraichir.
    const QStringList& GetListeRequetesTriees();
    const QStringList& ListeRequetesTriees() { return GetListeRequetesTriees(); }

    // The first registered manager; nullptr when none.
    TRqManagerBase* GetRqManager() const;
    // Tells every registered manager that the texts changed (exceptions propagate).
    void OnMaj();
    // Appends the manager (a manager registered twice is listed twice).
    void RegisterManager(TRqManagerBase* AManager);
    // Removes the first occurrence; raises ERangeError when it is not registered.
    void UnRegisterManager(TRqManagerBase* AManager);
    const std::vector<TRqManagerBase*>& Managers() const { return FListManagers; }

protected:
    QHash<QString, QString> FListeRequetes;
    QHash<QString, QString> FListeParametresExecution;
    std::vector<TRqManagerBase*> FListManagers;
    std::optional<QStringList> FListeRequetesTriees;
    QString FSourceName;
    bool FUseBdd = true;
};
