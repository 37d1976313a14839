#include "TDravoConnexion.h"

#include "DravoModelRegistration.h"
#include "XDataExceptions.h"
#include "TZandrelLogger.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>

namespace {

std::atomic<qint32> GTotalEnvoye{0};
std::atomic<qint32> GTotalRecu{0};

void AjouteSature(std::atomic<qint32>& ACounter, qint64 ABytes)
{
    if (ABytes <= 0)
        return;
    constexpr qint64 Max = std::numeric_limits<qint32>::max();
    qint32 Current = ACounter.load(std::memory_order_relaxed);
    qint32 Next;
    do {
        Next = static_cast<qint32>(std::min<qint64>(Max, qint64(Current) + ABytes));
    } while (!ACounter.compare_exchange_weak(Current, Next, std::memory_order_relaxed));
}

std::mutex GSharedLock;
std::shared_ptr<TDravoConnexion> GShared;

std::mutex GImposeeLock;
QString GAdresseImposee;
std::atomic<int> GTimeoutImpose{0};

QStringList ProgramArguments()
{
    QStringList Args = QCoreApplication::arguments();
    if (!Args.isEmpty())
        Args.removeFirst();
    return Args;
}

bool IsSwitchChar(const QString& AArg)
{
    return AArg.startsWith(QLatin1Char('-')) || AArg.startsWith(QLatin1Char('/'));
}

QString BaseAddress(const QString& AHost)
{
    return QStringLiteral("http://%1:%2/dravobase").arg(AHost, QString::number(TDravoConnexion::KPort));
}

} // namespace

qint32 TotalEnvoye()
{
    return GTotalEnvoye.load(std::memory_order_relaxed);
}

qint32 TotalRecu()
{
    return GTotalRecu.load(std::memory_order_relaxed);
}

void AjouteTotalEnvoye(qint64 ABytes)
{
    AjouteSature(GTotalEnvoye, ABytes);
}

void AjouteTotalRecu(qint64 ABytes)
{
    AjouteSature(GTotalRecu, ABytes);
}

void RemetTotauxAZero()
{
    GTotalEnvoye.store(0);
    GTotalRecu.store(0);
}

QString TDravoConnexion::AdresseDeBase(const QStringList& AArguments, QString* AWarning)
{
    QString Address = BaseAddress(ServeurHote());
    bool Local = false;
    bool IpGiven = false;
    QString Ip;
    for (qsizetype i = 0; i < AArguments.size(); ++i) {
        const QString& Arg = AArguments.at(i);
        if (!IsSwitchChar(Arg))
            continue;
        const QString Name = Arg.mid(1);
        if (Name.compare(QLatin1String("local"), Qt::CaseInsensitive) == 0) {
            Local = true;
        } else if (Name.startsWith(QLatin1String("ip"), Qt::CaseInsensitive) && !IpGiven) {
            IpGiven = true;
            QString Value = Name.mid(2);
            if (Value.startsWith(QLatin1Char(':')))
                Value.remove(0, 1);
            if (Value.isEmpty() && i + 1 < AArguments.size() && !IsSwitchChar(AArguments.at(i + 1)))
                Value = AArguments.at(i + 1);
            Ip = Value.trimmed();
        }
    }
    if (Local)
        Address = BaseAddress(ServeurLocal());
    if (IpGiven) {
        if (Ip.isEmpty()) {
            if (AWarning)
                *AWarning = QStringLiteral("Switch \"ip\" without a value: ignored");
        } else {
            Address = QStringLiteral("http://%1:9000/dravobase").arg(Ip);
        }
    }
    return Address;
}

namespace {

// The address of a request as the log shows it: no password, and a long one
// (a message's text travels in it) cut, so that a send retried for hours
// does not fill the log with its text at every attempt.
QString AdresseJournal(const THttpRequest& ARequest)
{
    return UriCourte(ARequest.UriText());
}

}  // namespace

TDravoConnexion::TDravoConnexion(TInstanceOwnership Ownership)
    : TDravoConnexion(Ownership, ProgramArguments(), nullptr)
{
}

TDravoConnexion::TDravoConnexion(TInstanceOwnership Ownership, const QStringList& AArguments, TZandrelLogger* ALogger)
{
    RegisterDravoModel();
    // The program's logger is reached only when there is something to log.
    const auto Log = [ALogger]() { return ALogger ? ALogger : ZandrelLog(); };

    FClientDravoBase = std::make_unique<TXDataClient>();
    FClientDravoBase->SetReturnedInstancesOwnership(Ownership);
    QString Warning;
    FClientDravoBase->SetUri(AdresseDeBase(AArguments, &Warning));
    if (!Warning.isEmpty())
        Log()->SendWarning(Warning);
    if (const QString Imposee = AdresseImposee(); !Imposee.isEmpty())
        FClientDravoBase->SetUri(Imposee);

    FDravoToolService = FClientDravoBase->Service<IDravotoolsService>();
    FDravoBaseService = FClientDravoBase->Service<IDravoBaseService>();

    THttpClient& Http = FClientDravoBase->HttpClient();
    FNiveauRequetes->store(logReduit);
    Http.OnSendingRequest = [Log, Niveau = FNiveauRequetes](THttpRequest& ARequest) {
        ARequest.Timeout = TimeoutMs();
        Log()->Send(QString::fromLatin1(ARequest.Method) + QLatin1Char(' ') + AdresseJournal(ARequest),
                    TLogNiveau(Niveau->load()));
        AjouteTotalEnvoye(ARequest.BodyLength());
    };
    Http.OnResponseReceived = [Log, Niveau = FNiveauRequetes](const THttpRequest& ARequest,
                                                              const THttpResponse& AResponse) {
        const qint64 Length = AResponse.ReceivedLength();
        Log()->Send(QString::fromLatin1(ARequest.Method) + QLatin1Char(' ') + AdresseJournal(ARequest),
                    QString::fromLatin1(AResponse.ContentType) + QLatin1Char(' ') + QString::number(Length),
                    TLogNiveau(Niveau->load()));
        AjouteTotalRecu(Length);
    };
}

void TDravoConnexion::SetStopSignal(std::shared_ptr<TStopSignal> AStop)
{
    FClientDravoBase->HttpClient().SetStopSignal(std::move(AStop));
}

void TDravoConnexion::SetAdresseImposee(const QString& AUri)
{
    std::lock_guard<std::mutex> Guard(GImposeeLock);
    GAdresseImposee = AUri;
}

QString TDravoConnexion::AdresseImposee()
{
    std::lock_guard<std::mutex> Guard(GImposeeLock);
    return GAdresseImposee;
}

void TDravoConnexion::SetTimeoutImpose(int AMs)
{
    GTimeoutImpose = std::max(AMs, 0);
}

int TDravoConnexion::TimeoutMs()
{
    const int Impose = GTimeoutImpose;
    return Impose > 0 ? Impose : KTimeoutMs;
}

TDravoConnexion::~TDravoConnexion()
{
    // The proxies refer to the client: they go first.
    FDravoBaseService.reset();
    FDravoToolService.reset();
    FClientDravoBase.reset();
}

std::shared_ptr<TDravoConnexion> GetConnexion(TInstanceOwnership Ownership, bool New)
{
    if (New)
        return std::make_shared<TDravoConnexion>(Ownership);
    std::lock_guard<std::mutex> Guard(GSharedLock);
    if (!GShared) {
        GShared = std::make_shared<TDravoConnexion>(TInstanceOwnership::Entities);
        // Freed at shutdown while Qt is still there: when the application
        // object goes, not among the static destructors after it.
        static std::once_flag Once;
        std::call_once(Once, [] { qAddPostRoutine(&LibereConnexionPartagee); });
    }
    return GShared;
}

void LibereConnexionPartagee()
{
    std::shared_ptr<TDravoConnexion> Old;
    {
        std::lock_guard<std::mutex> Guard(GSharedLock);
        Old = std::move(GShared);
        GShared.reset();
    }
}
