// The request manager: joins a database connection to a provider of request
// texts, keeps the registry of the live queries (TRqAuto) by request id, and
// preprocesses the text of a query's request into the query when the query
// is declared.
//
// Preprocessing of a text, in this order: the first non-empty documentation
// block ("/*DOC ... */") becomes the query's RequeteDoc (the block stays in the
// text); "[OBJ name]" directives are removed, the last name becoming the
// query's OBJ; "[SET name=value]" directives become the comment "/* name=value */"
// and a fixed special parameter of the manager; "%#ref_id%" references are
// replaced by "(text) as id" and "%$ref_id%" references by the text of request
// id; internal parameters ("@#name=value;", "@$name") are applied; only the
// last "%#orderby" is kept; the query then collects its conditional switches
// and special parameters, takes the text as its base text and SQL text, and
// its untyped parameters get a type from their name's prefix ("i_", "s_",
// "b_", "dt_", "f_").
//
// Every expansion ends: a reference without its closing "%", a reference to an
// id the provider lacks, and a reference back to a request being expanded are
// all left as "<id> inconnue" in the text and recorded in ReferencesManquantes.
//
// DeclareRequete and MajRequete hold the manager's re-entrant lock for their
// whole run. Destroying the manager leaves its provider and makes every live
// query forget it; destroying the provider makes the manager forget it.
#pragma once
#include "TRqAutoParams.h"
#include "TRqManagerBase.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class TDbConnection;
class TListeDeRequetes;
class TRqAuto;
class TRqProvider;

// True while a manager's MajSql refreshes a provider; every manager's MajSql
// then returns false at once (one flag for the whole process).
extern std::atomic<bool> InMajRequete;

class TRqManager : public TRqManagerBase {
    Q_OBJECT
public:
    using TRqAutoProc = std::function<void(TRqAuto*)>;

    explicit TRqManager(QObject* AOwner = nullptr);
    ~TRqManager() override;

    TDbConnection* Connection() const;
    // Stores the connection; runs Connect when Active.
    void SetConnection(TDbConnection* AValue);
    bool Active() const { return FActive; }
    // Stores the value; runs Connect when it is true and a connection is set.
    void SetActive(bool AValue);
    // Date and time of the last successful Connect.
    const QDateTime& DateMaj() const { return FDateMaj; }
    void SetDateMaj(const QDateTime& AValue) { FDateMaj = AValue; }
    // An action: always reads false; setting true runs Connect.
    bool MettreAjour() const { return FMettreAjour; }
    void SetMettreAjour(bool AValue);
    TRqProvider* Provider() const { return FProvider; }
    // Leaves the previous provider (when registered there) and registers with
    // the new one, so that no provider keeps a manager it may outlive.
    void SetProvider(TRqProvider* AValue);

    const QString& SourceFileName() const { return FSourceFileName; }
    void SetSourceFileName(const QString& AValue) { FSourceFileName = AValue; }
    const QString& SourcePath() const { return FSourcePath; }
    void SetSourcePath(const QString& AValue) { FSourcePath = AValue; }
    // Stored only: the lock is taken whatever this holds.
    bool UseProtection() const { return FUseProtection; }
    void SetUseProtection(bool AValue) { FUseProtection = AValue; }
    bool GenereTablesConsts() const { return FGenereTablesConsts; }
    void SetGenereTablesConsts(bool AValue) { FGenereTablesConsts = AValue; }
    bool useUTF8() const { return FuseUTF8; }
    void SetuseUTF8(bool AValue) { FuseUTF8 = AValue; }

    // The special parameters shared by all queries of the manager ("@" names
    // and the values fixed by "[SET" directives).
    TRqAutoParams& ParametresSpeciaux() { return FParametresSpeciaux; }
    TRqAutoParams& GetParametresSpeciaux() { return FParametresSpeciaux; }

    // The registry: lower-cased request id -> live queries of that id.
    const std::map<QString, std::unique_ptr<TListeDeRequetes>>& ListeRequeteAuto() const { return FListeRequeteAuto; }
    // The live queries of AId; nullptr when none is declared under it.
    TListeDeRequetes* Requetes(const QString& AId) const;

    void OnProviderDestroy() override;
    void OnProviderMaj() override;
    virtual void EnterProtection();
    virtual void LeaveProtection();

    // Refreshes the provider (after connecting the connection when needed) and
    // re-preprocesses every live query. False when there is no connection or
    // no provider, or when the connection could not be opened; errors are
    // swallowed. Runs under the manager's lock, like the declarations.
    bool Connect();
    // Adds the query to (Ajout true, and preprocesses it) or removes it from
    // the registry under its RequeteID.
    void DeclareRequete(TRqAuto* ARequete, bool Ajout);
    // The text of the query's request from the provider into ASql; false when
    // it is not to be had (see the warning "Provider = Nil" and the refresh of
    // the provider on a miss).
    bool MajSql(TRqAuto* ARequete, QString& ASql);
    // The whole preprocessing of one query, or of every query of a list.
    // Force is accepted and changes nothing.
    void MajRequete(TRqAuto* ARequete, bool Force);
    void MajRequete(TListeDeRequetes* AListe, bool Force);
    // A new query joined to this manager under IdRequete (declared and
    // preprocessed); the caller owns it.
    std::unique_ptr<TRqAuto> CreateRequete(const QString& IdRequete);
    // Every query of the list forgets this manager.
    void InformeDestruction(TListeDeRequetes* AListe);

    // Directive passes over a text.
    static void ExtraitDoc(const QString& AText, QString& ADoc);
    static void EnleveDoc(const QString& AText, QString& ADoc, QString& AResult);
    static void EnleveDoc(const QString& AText, QString& AResult);
    static void EnleveObj(const QString& AText, QString& AObj, QString& AResult);
    static void EnleveObj(const QString& AText, QString& AResult);
    static void EnleveSET(const QString& AText, QStringList& AListe, QString& AResult);
    static void EnleveSET(const QString& AText, QString& AResult);
    // Expands the references of APrefix ("%#ref_" or "%$ref_") with the
    // provider's texts; AjouteAs wraps each as "(text) as id". AEnCours: the
    // ids whose expansion is under way (a reference to one of them is a cycle).
    void TraiteReferences(const QString& APrefix, const QString& AText, QString& AResult, bool AjouteAs,
                          const QStringList& AEnCours = QStringList());
    static void TraiteOrderBy(const QString& AText, QString& AResult);
    // Length of the parenthesised group starting at index AStart (from 0) of
    // AText, through its matching ")" or the end of the text; 0 when AStart is
    // beyond the text or the character there is not "(".
    static int LongueurParentheses(const QString& AText, qsizetype AStart);

    // Developer tools.
    // Closes the query, lets Proc set its parameters, checks them
    // (TesteParametres) and opens it.
    void OpenRequete(TRqAuto* ARequete, const TRqAutoProc& Proc);
    // The same on a new query of this manager under IdRequete; the caller owns it.
    std::unique_ptr<TRqAuto> OpenRequete(const QString& IdRequete, const TRqAutoProc& Proc);
    // What the function returns.
    std::unique_ptr<TRqAuto> OpenRequete(const std::function<std::unique_ptr<TRqAuto>()>& AFunction);
    // Lets Proc set the parameters, checks them and executes the query.
    void ExecRequete(TRqAuto* ARequete, const TRqAutoProc& Proc);
    // The same on a temporary query of this manager, freed afterwards.
    void ExecRequete(const QString& IdRequete, const TRqAutoProc& Proc);
    void ExecRequete(const std::function<void()>& AProc);
    // Appends the rows of the table "requetes" (idRequete, Requete,
    // ParametresExecution) to the provider's collection (the provider must be
    // a TRqProviderList), then tells the provider's managers (OnMaj).
    void ChargeDepuisBase();

private:
    // Holds the lock for a scope.
    class TProtection {
    public:
        explicit TProtection(TRqManager* AManager) : FManager(AManager) { FManager->EnterProtection(); }
        ~TProtection() { FManager->LeaveProtection(); }
        TProtection(const TProtection&) = delete;
        TProtection& operator=(const TProtection&) = delete;

    private:
        TRqManager* FManager;
    };

    // The text of request AId with every directive handled, for a reference.
    QString TexteReference(const QString& AId, const QString& AText, const QStringList& AEnCours);
    void DoMajRequete(TRqAuto* ARequete);

    QPointer<TDbConnection> FConnection;
    bool FActive = false;
    QDateTime FDateMaj;
    std::map<QString, std::unique_ptr<TListeDeRequetes>> FListeRequeteAuto;
    TRqAutoParams FParametresSpeciaux;
    bool FMettreAjour = false;
    TRqProvider* FProvider = nullptr;
    QString FSourceFileName;
    bool FUseProtection = false;
    // Made with the manager, so that no two threads race to make it.
    std::recursive_mutex FProtection;
    QString FSourcePath;
    bool FGenereTablesConsts = false;
    bool FuseUTF8 = false;
};
