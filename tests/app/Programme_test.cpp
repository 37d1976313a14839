// The program itself, started as an operator starts it: a copy of the
// executable in a temporary folder (its data folder), offscreen, pointed at
// loopback. One copy runs per data folder, and the on-screen keyboard comes
// only when asked for, in French.
#include "DemarrageProgramme.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <iostream>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <ostream>
#include <vector>

// Readable failure messages for texts.
inline void PrintTo(const QString& AText, std::ostream* AOs)
{
    *AOs << '"' << AText.toStdString() << '"';
}

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Every wait on a started copy is multiplied by this, so a 20000 ms lock wait becomes 80000 ms
// under AddressSanitizer or ThreadSanitizer.
constexpr int KLent = 4;   // sanitizer builds start several times slower
#else
constexpr int KLent = 1;
#endif

// Each test gets its own temporary folder holding a copy of the built program, so that folder is
// the copy's data folder. Copies started through Lance are owned by Copies, and any still running
// at tear-down are killed.
class Programme : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Executable = Dir.filePath(QStringLiteral("dravo-conversations"));
        // QFile::copy fails if the target already exists; the owner's execute bit is added
        // afterwards so the copy can be started whatever permissions it was given.
        ASSERT_TRUE(QFile::copy(QStringLiteral(DRAVO_PROGRAMME), Executable));
        QFile::setPermissions(Executable, QFile::permissions(Executable) | QFileDevice::ExeOwner);
    }
    void TearDown() override
    {
        // Any copy left running is killed rather than asked to close. It would otherwise keep the
        // folder's lock and files open while the members are destroyed: Copies goes first, Dir
        // last.
        for (auto& p : Copies)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
    }

    // A copy of the program in the folder; AModuleSaisie: QT_IM_MODULE (none
    // when empty).
    QProcess* Lance(const QStringList& AArguments = {}, const QString& AModuleSaisie = {})
    {
        auto p = std::make_unique<QProcess>();
        // Each copy runs headless and in the C locale, so its messages do not depend on the
        // machine. QT_IM_MODULE is always removed first, so the test session's own input method
        // never reaches a copy unless AModuleSaisie sets one.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        env.remove(QStringLiteral("QT_IM_MODULE"));
        if (!AModuleSaisie.isEmpty())
            env.insert(QStringLiteral("QT_IM_MODULE"), AModuleSaisie);
        p->setProcessEnvironment(env);
        // Compte is set only by the super-user case. The modifier then runs in the child between
        // fork and exec: it drops supplementary groups and sets group and user ids to that number.
        // If any call fails the child exits with 125 instead of running the program with the
        // super-user's rights.
        if (Compte > 0) {
            const uid_t compte = Compte;
            p->setChildProcessModifier([compte] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(compte) != 0 || ::setuid(compte) != 0)
                    ::_exit(125);
            });
        }
        p->start(Executable, QStringList{QStringLiteral("-ip"), QStringLiteral("127.0.0.1")} + AArguments);
        EXPECT_TRUE(p->waitForStarted(10000));
        // The returned pointer stays valid until tear-down because Copies owns it; tests never
        // delete it.
        Copies.push_back(std::move(p));
        return Copies.back().get();
    }

    QString Verrou() const { return Dir.filePath(TVerrouDossier::NomFichier); }
    // The process that holds the folder's lock (0: none).
    qint64 Detenteur() const { return TVerrouDossier::ProcessusInscrit(Verrou()); }
    // True once the lock file names ACopie's process id, waiting up to 20000 ms times KLent. A
    // copy that exits, or holds the lock without writing its id, keeps it false.
    bool AttendVerrouDe(const QProcess* ACopie) const
    {
        return WaitUntil([&] { return Detenteur() == ACopie->processId(); }, 20000 * KLent);
    }

    // The lines the copy of process APid wrote to the program's log file
    // (its UI thread's).
    QStringList Journal(qint64 APid) const
    {
        // Only the log numbered 00 is read. A missing or unreadable file gives an empty list,
        // which callers waiting on a line treat as "not yet".
        QFile f(Dir.filePath(QStringLiteral("dravo-conversations.00.log")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // The negative field width left-aligns the id in eight columns: process 4321 gives "[TID
        // 4321    ]", while 123456789 overflows to "[TID 123456789]". Copies sharing the folder
        // share the log, so lines are told apart by this tag; on Linux the main thread's id equals
        // the process id.
        const QString moi = QStringLiteral("[TID %1]").arg(APid, -8);
        return QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n')).filter(moi);
    }

    QTemporaryDir Dir;
    QString Executable;
    uid_t Compte = 0;   // the account the copies run as (0: this one)
    std::vector<std::unique_ptr<QProcess>> Copies;
};

// Whether a process holds the lock on the file APath (looked at through a
// read-only descriptor, which flock accepts).
bool VerrouTenu(const QString& APath)
{
    // O_NOFOLLOW refuses a link standing in for the file, O_NONBLOCK keeps the open from hanging
    // on a named pipe, and O_CLOEXEC keeps the descriptor out of copies started meanwhile. A
    // failed open counts as not held.
    const int fd = ::open(QFile::encodeName(APath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A shared non-blocking request fails with EWOULDBLOCK only while someone holds an exclusive
    // lock, so any other error reads as not held. The probe's own shared lock goes away with the
    // close.
    const bool tenu = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return tenu;
}

// The names in the folder ADossier, as the system gives them.
std::set<QByteArray> Noms(const QByteArray& ADossier)
{
    // Raw opendir/readdir instead of QDir, so a name that is not valid UTF-8 comes back byte for
    // byte rather than decoded. "." and ".." are left out, and an unreadable folder gives an empty
    // set.
    std::set<QByteArray> noms;
    if (DIR* d = ::opendir(ADossier.constData())) {
        while (const dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                noms.insert(QByteArray(e->d_name));
        ::closedir(d);
    }
    return noms;
}

// The marker "(absent)" makes a missing file compare differently from an empty one.
QByteArray Contenu(const QString& APath)
{
    QFile f(APath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(absent)");
}

// A first copy holds the lock. A second, started with "-id 202", must end normally with a nonzero
// code, say so in French on its error output and once at error level in its own log lines, and
// leave the first copy's cache untouched in bytes and in modification time.
TEST_F(Programme, ASecondCopyOnTheSameFolderSaysSoAndLeavesTheCacheAlone)
{
    // The first copy's cache, as it left it.
    const QString Cache = Dir.filePath(QStringLiteral("conversations.sdb"));
    {
        QFile f(Cache);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("le cache de la premiere copie");
    }
    // Taken before any copy runs; any rewrite of the cache by either copy would change it.
    const QDateTime Modifie = QFileInfo(Cache).lastModified();

    QProcess* Premiere = Lance();
    ASSERT_TRUE(AttendVerrouDe(Premiere));

    QProcess* Seconde = Lance({QStringLiteral("-id"), QStringLiteral("202")});
    // Taken while the copy runs, because processId() returns 0 once it has finished and Journal
    // still needs the id.
    const qint64 PidSeconde = Seconde->processId();
    ASSERT_TRUE(Seconde->waitForFinished(30000 * KLent));
    EXPECT_EQ(Seconde->exitStatus(), QProcess::NormalExit);
    EXPECT_NE(Seconde->exitCode(), 0);
    // Said in French, on its error output and in the log.
    const QString Attendu = QStringLiteral("Le client Conversations DRAVO est déjà lancé dans le dossier %1 (processus %2)")
                                .arg(QDir::toNativeSeparators(QDir(Dir.path()).absolutePath()))
                                .arg(Premiere->processId());
    EXPECT_TRUE(QString::fromLocal8Bit(Seconde->readAllStandardError()).contains(Attendu));
    const QStringList Erreurs = Journal(PidSeconde).filter(Attendu);
    // On failure, all of the second copy's log lines are printed.
    ASSERT_EQ(Erreurs.size(), 1) << Journal(PidSeconde).join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Erreurs.front().contains(QStringLiteral("[ERROR")));

    // The first copy goes on with its cache untouched.
    EXPECT_EQ(Premiere->state(), QProcess::Running);
    // The lock still names the first copy: the refused copy neither rewrote nor removed the file.
    EXPECT_EQ(Detenteur(), Premiere->processId());
    QFile f(Cache);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("le cache de la premiere copie"));
    EXPECT_EQ(QFileInfo(Cache).lastModified(), Modifie);
    // No journal or WAL file: nobody opened it.
    EXPECT_EQ(QDir(Dir.path()).entryList({QStringLiteral("conversations.sdb-*")}, QDir::Files), QStringList());
}

// A copy killed outright leaves its lock file behind; the next copy must still take the lock and
// write its own id, so the file's presence alone never blocks a start.
TEST_F(Programme, TheLockOfACopyThatNoLongerRunsIsTakenOver)
{
    QProcess* Premiere = Lance();
    ASSERT_TRUE(AttendVerrouDe(Premiere));
    Premiere->kill();   // ends without a chance to release its lock
    ASSERT_TRUE(Premiere->waitForFinished(10000));
    // Confirms there really is a leftover file; without one, this would only test an ordinary
    // first start.
    ASSERT_TRUE(QFile::exists(Verrou()));

    QProcess* Seconde = Lance();
    ASSERT_TRUE(AttendVerrouDe(Seconde));
    EXPECT_EQ(Seconde->state(), QProcess::Running);
}

// Three leftover contents are planted in turn, each before a fresh copy, and every copy must take
// the lock and keep running. One content names a live client process, which is running but is not
// this folder's holder.
TEST_F(Programme, ALeftoverLockFileNeverBlocksAStart)
{
    // A live client copy in another folder, whose process id a leftover file
    // may name after a reboot.
    QTemporaryDir Autre;
    ASSERT_TRUE(Autre.isValid());
    const QString AutreExecutable = Autre.filePath(QStringLiteral("dravo-conversations"));
    ASSERT_TRUE(QFile::copy(Executable, AutreExecutable));
    QFile::setPermissions(AutreExecutable, QFile::permissions(AutreExecutable) | QFileDevice::ExeOwner);
    // This copy is not in Copies, so it is killed by hand at the end.
    QProcess Ailleurs;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    Ailleurs.setProcessEnvironment(env);
    Ailleurs.start(AutreExecutable, {QStringLiteral("-ip"), QStringLiteral("127.0.0.1")});
    ASSERT_TRUE(Ailleurs.waitForStarted(10000));
    // Waiting for its own lock ensures it has fully started and that its id is a live client
    // process when planted below.
    ASSERT_TRUE(WaitUntil([&] { return TVerrouDossier::ProcessusInscrit(Autre.filePath(TVerrouDossier::NomFichier))
                                       == Ailleurs.processId(); },
                          20000 * KLent));

    // Each content is written with Truncate over the file the previous killed copy left. The
    // garbage length is given explicitly so its embedded zero byte is kept instead of ending the
    // text.
    const struct {
        const char* Cas;
        QByteArray Contenu;
    } Cas[] = {
        {"an empty file (a full disk)", QByteArray()},
        {"garbage", QByteArray("\x00\xff\x13garbage\n\n\x7f", 13)},
        {"the process id of a live client copy in another folder",
         QByteArray::number(Ailleurs.processId()) + "\ndravo-conversations\n" + QSysInfo::machineHostName().toLocal8Bit()
             + "\n"},
    };
    for (const auto& c : Cas) {
        SCOPED_TRACE(c.Cas);
        {
            QFile f(Verrou());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.Contenu);
        }
        QProcess* Copie = Lance();
        // On failure, the copy's error output is shown.
        EXPECT_TRUE(AttendVerrouDe(Copie)) << QString::fromLocal8Bit(Copie->readAllStandardError()).toStdString();
        EXPECT_EQ(Copie->state(), QProcess::Running);
        // The killed copy leaves its lock file, which the next case overwrites.
        Copie->kill();
        Copie->waitForFinished(10000);
    }
    // The copy in the other folder must not have been affected by any of these starts.
    EXPECT_EQ(Ailleurs.state(), QProcess::Running);
    Ailleurs.kill();
    Ailleurs.waitForFinished(10000);
}

// Covers four lock files this account cannot simply write. Under the super-user, copies run as
// "nobody" through Compte, and the folder is opened to all so that account can create its own
// files. Without root, the two cases needing another account's file are skipped with a note.
TEST_F(Programme, ALockFileThisAccountCannotWriteIsHeldReadOnlyAndTheStartGoesOn)
{
    // The super-user writes any file: the copies then run as an ordinary
    // account, in a folder open to it, to meet files it cannot write.
    const passwd* personne = ::getpwnam("nobody");
    const bool root = ::geteuid() == 0;
    if (root) {
        if (personne == nullptr)
            GTEST_SKIP() << "no ordinary account to run the copies as";
        Compte = personne->pw_uid;
        ::chmod(QFile::encodeName(Dir.path()).constData(), 0777);
    }
    const uid_t autre = 0;   // another account's file: the super-user's
    const struct {
        const char* Cas;
        mode_t Mode;
        bool AutreCompte;
        bool Demarre;
        bool Inscrit;   // the holder's process id is written in it
    } Cas[] = {
        {"read-only file of the account", 0444, false, true, false},
        {"mode 000 file of the account", 0000, false, true, true},
        {"another account's file", 0644, true, true, false},
        {"another account's file with mode 000", 0000, true, false, false},
    };
    for (const auto& c : Cas) {
        SCOPED_TRACE(c.Cas);
        if (c.AutreCompte && !root) {
            std::cout << "  (" << c.Cas << ": only the super-user can give a file to another account)\n";
            continue;
        }
        // Removed first so the file is created fresh by the test; an ordinary account could not
        // reopen the previous case's mode 000 file for writing.
        QFile::remove(Verrou());
        {
            QFile f(Verrou());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // A stale holder line naming process 99999. Avant keeps its exact bytes, to show that
            // copies unable to write leave it as it was.
            f.write("99999\nancienne copie\n\n");
        }
        const QByteArray Avant = Contenu(Verrou());
        const QByteArray chemin = QFile::encodeName(Verrou());
        if (root) {
            // Under the super-user the file goes to uid 0 or to the account the copies run as,
            // with group 0 in both cases. The mode is set after the owner.
            ASSERT_EQ(::chown(chemin.constData(), c.AutreCompte ? autre : Compte, 0), 0);
        }
        ASSERT_EQ(::chmod(chemin.constData(), c.Mode), 0);

        QProcess* Copie = Lance();
        if (c.Demarre) {
            if (c.Inscrit) {
                EXPECT_TRUE(AttendVerrouDe(Copie)) << QString::fromLocal8Bit(Copie->readAllStandardError()).toStdString();
            } else {
                const qint64 Pid = Copie->processId();
                // A copy holding the file without writing is recognised by its "tenu sans écrire"
                // log line, since the lock file keeps its old content.
                EXPECT_TRUE(WaitUntil([&] { return !Journal(Pid).filter(QStringLiteral("tenu sans écrire")).isEmpty(); },
                                      20000 * KLent))
                    << QString::fromLocal8Bit(Copie->readAllStandardError()).toStdString();
                EXPECT_EQ(Contenu(Verrou()), Avant);
            }
            // Probed from the test process: whatever the file says, some process holds the lock on
            // it.
            EXPECT_TRUE(VerrouTenu(Verrou()));
            EXPECT_EQ(Copie->state(), QProcess::Running);
            Copie->kill();
            Copie->waitForFinished(10000);
        } else {
            ASSERT_TRUE(Copie->waitForFinished(30000 * KLent));
            // Refused with exit code 2 and the other-account sentence naming the lock file. It
            // must not be the read-only sentence, since the folder itself is writable.
            EXPECT_EQ(Copie->exitCode(), 2);
            const QString Erreur = QString::fromLocal8Bit(Copie->readAllStandardError());
            EXPECT_TRUE(Erreur.contains(QStringLiteral("Le fichier de verrou %1 appartient à un autre compte")
                                            .arg(QDir::toNativeSeparators(Verrou()))))
                << Erreur.toStdString();
            EXPECT_FALSE(Erreur.contains(QStringLiteral("lecture seule")));
        }
        // Nothing but the holder's line, and only in the file it could write.
        if (!c.Inscrit) {
            ::chmod(chemin.constData(), 0644);
            // Mode 0644 is restored first so the test can read the bytes back even as an ordinary
            // account; this covers the refused case too.
            EXPECT_EQ(Contenu(Verrou()), Avant);
        }
    }
}

// The program lives in a folder whose name holds a byte that is not valid UTF-8, and it is started
// through a link in the parent. Lock, log and refusal must all land in that real folder, and the
// parent must hold only the folder and the link.
TEST_F(Programme, AFolderWhoseNameIsNotUtf8KeepsEverythingInIt)
{
    // The program in "dossier-\xff", started through a link beside it: the
    // system gives the program its real place.
    const QByteArray Base = QFile::encodeName(Dir.path());
    const QByteArray Dossier = Base + "/dossier-\xff";
    ASSERT_EQ(::mkdir(Dossier.constData(), 0755), 0);
    ASSERT_EQ(::rename(QFile::encodeName(Executable).constData(), (Dossier + "/dravo-conversations").constData()), 0);
    // Executable now points at the link, so Lance starts the program through it; the link's target
    // is relative to the parent.
    Executable = Dir.filePath(QStringLiteral("lanceur"));
    ASSERT_EQ(::symlink("dossier-\xff/dravo-conversations", QFile::encodeName(Executable).constData()), 0);
    // The folder as this test reaches it whatever its name.
    const int Tenu = ::open(Dossier.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(Tenu, 0);
    const QDir Vrai(QStringLiteral("/proc/self/fd/%1").arg(Tenu));

    QProcess* Premiere = Lance();
    EXPECT_TRUE(WaitUntil([&] { return TVerrouDossier::ProcessusInscrit(Vrai.filePath(TVerrouDossier::NomFichier))
                                       == Premiere->processId(); },
                          20000 * KLent))
        << QString::fromLocal8Bit(Premiere->readAllStandardError()).toStdString();
    EXPECT_TRUE(WaitUntil([&] { return Vrai.exists(QStringLiteral("dravo-conversations.00.log")); }, 20000 * KLent));
    // A second copy there is told so, with the folder's name as it reads.
    QProcess* Seconde = Lance();
    ASSERT_TRUE(Seconde->waitForFinished(30000 * KLent));
    EXPECT_EQ(Seconde->exitCode(), 2);
    // The message must show the test folder's path followed by U+FFFD in place of the undecodable
    // byte.
    EXPECT_TRUE(QString::fromLocal8Bit(Seconde->readAllStandardError())
                    .contains(QStringLiteral("déjà lancé dans le dossier %1/dossier-\uFFFD (processus %2)")
                                  .arg(Dir.path())
                                  .arg(Premiere->processId())));
    // No look-alike folder beside it.
    EXPECT_EQ(Noms(Base), (std::set<QByteArray>{"dossier-\xff", "lanceur"}));
    Premiere->kill();
    Premiere->waitForFinished(10000);
    ::close(Tenu);
    // The folder's contents and the folder itself are removed by hand through their raw byte
    // paths.
    for (const QByteArray& n : Noms(Dossier))
        ::unlink((Dossier + '/' + n).constData());
    ::rmdir(Dossier.constData());
}

// For each way of starting, the copy must write exactly one "Clavier virtuel" line in its log.
// When the keyboard is asked for, the expected text depends on TChoixClavier::Installe on this
// machine.
TEST_F(Programme, TheOnScreenKeyboardComesOnlyWhenAskedForAndInFrench)
{
    const QString Francais = TChoixClavier::Installe()
                                 ? QStringLiteral("Clavier virtuel : fr_FR")
                                 : QStringLiteral("Clavier virtuel demandé mais non installé");
    const struct {
        const char* Cas;
        QStringList Arguments;
        const char* ModuleSaisie;
        QString Attendu;
    } Cas[] = {
        {"nothing asked", {}, "", QStringLiteral("Clavier virtuel : non demandé")},
        {"the desktop's own input method", {}, "ibus", QStringLiteral("Clavier virtuel : non demandé")},
        {"switch -clavier", {QStringLiteral("-clavier")}, "", Francais},
        {"switch /CLAVIER", {QStringLiteral("/CLAVIER")}, "", Francais},
        {"selected for the session", {}, "qtvirtualkeyboard", Francais},
    };
    for (const auto& c : Cas) {
        SCOPED_TRACE(c.Cas);
        QProcess* Copie = Lance(c.Arguments, QString::fromLatin1(c.ModuleSaisie));
        const qint64 Pid = Copie->processId();
        // Waits on the log line rather than the lock, since that line is what reports the keyboard
        // choice.
        const bool Dit = WaitUntil([&] { return !Journal(Pid).filter(QStringLiteral("Clavier virtuel")).isEmpty(); },
                                   20000 * KLent);
        EXPECT_TRUE(Dit) << QString::fromLocal8Bit(Copie->readAllStandardError()).toStdString();
        if (Dit) {
            const QStringList Lignes = Journal(Pid).filter(QStringLiteral("Clavier virtuel"));
            // A second matching line would mean the choice was reported twice.
            ASSERT_EQ(Lignes.size(), 1);
            EXPECT_TRUE(Lignes.front().contains(c.Attendu)) << Lignes.front().toStdString();
        }
        Copie->kill();
        Copie->waitForFinished(10000);
    }
}

// Only an exact "clavier" switch with a "-" or "/" prefix asks, whatever its letter case
// ("/CLAVIER" is also accepted above). "-claviers" and a bare word do not. For the session module,
// "qtvirtualkeyboard" asks and "ibus" does not.
TEST(ChoixClavier, AskedByTheSwitchOrTheSessionOnly)
{
    const struct {
        QStringList Arguments;
        const char* Module;
        bool Demande;
    } Cas[] = {
        {{}, "", false},
        {{"-ip", "127.0.0.1"}, "", false},
        {{"-clavier"}, "", true},
        {{"/Clavier"}, "", true},
        {{"-claviers"}, "", false},
        {{"clavier"}, "", false},   // not a switch
        {{}, "qtvirtualkeyboard", true},
        {{}, "ibus", false},
    };
    for (const auto& c : Cas)
        EXPECT_EQ(TChoixClavier::Demande(c.Arguments, QString::fromLatin1(c.Module)), c.Demande)
            << c.Arguments.join(' ').toStdString() << " / " << c.Module;
}

// Both holders live in this one process, yet the second Prend is still refused. BoiteRefus returns
// a box the caller owns, so it is deleted here.
TEST(VerrouDossier, ASecondHolderIsRefusedWithASentenceForTheOperator)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    TVerrouDossier Premier(Dir.path());
    ASSERT_TRUE(Premier.Prend());
    TVerrouDossier Second(Dir.path());
    EXPECT_FALSE(Second.Prend());
    EXPECT_TRUE(Second.Message().startsWith(QStringLiteral("Le client Conversations DRAVO est déjà lancé dans le dossier ")));
    // The box that tells the operator, when there is a screen to show it on.
    QMessageBox* Boite = TVerrouDossier::BoiteRefus(Second.Message());
    EXPECT_EQ(Boite->text(), Second.Message());
    EXPECT_EQ(Boite->icon(), QMessageBox::Warning);
    EXPECT_EQ(Boite->windowTitle(), "Conversations DRAVO");
    delete Boite;
}

// After each content is planted, Prend succeeds and rewrites the file with this process's id; a
// second object in the same process is then refused with a message naming that id. Both objects
// end with the loop body, so each pass starts with the lock free.
TEST(VerrouDossier, WhatALeftoverFileHoldsNeverMatters)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Chemin = Dir.filePath(TVerrouDossier::NomFichier);
    const struct {
        const char* Cas;
        QByteArray Contenu;
    } Cas[] = {
        {"empty", QByteArray()},
        {"garbage", QByteArray("\x00\xff\x13garbage", 10)},
        {"a live process id (this one)", QByteArray::number(QCoreApplication::applicationPid()) + "\nautre\nhote\n"},
        {"a process id that no longer runs", QByteArray("99999\ndravo-conversations\n\n")},
    };
    for (const auto& c : Cas) {
        SCOPED_TRACE(c.Cas);
        {
            QFile f(Chemin);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.Contenu);
        }
        TVerrouDossier Verrou(Dir.path());
        EXPECT_TRUE(Verrou.Prend()) << Verrou.Message().toStdString();
        EXPECT_EQ(TVerrouDossier::ProcessusInscrit(Chemin), QCoreApplication::applicationPid());
        // Held for as long as it lives, however the file is read.
        TVerrouDossier Second(Dir.path());
        EXPECT_FALSE(Second.Prend());
        EXPECT_TRUE(Second.Message().contains(
            QStringLiteral("(processus %1)").arg(QCoreApplication::applicationPid())));
    }
    // Released with its holder.
    TVerrouDossier Apres(Dir.path());
    // Succeeds because the last holder was destroyed at the end of the final pass, releasing the
    // lock.
    EXPECT_TRUE(Apres.Prend());
}

TEST(VerrouDossier, AFolderThatRefusesNewFilesHasTheReadOnlySentence)
{
    // /sys refuses new files to everybody, the super-user included.
    if (!QFileInfo(QStringLiteral("/sys")).isDir())
        GTEST_SKIP() << "no /sys";
    // Prend must fail with the read-only sentence.
    TVerrouDossier Verrou(QStringLiteral("/sys"));
    EXPECT_FALSE(Verrou.Prend());
    EXPECT_TRUE(Verrou.Message().contains(QStringLiteral("est en lecture seule"))) << Verrou.Message().toStdString();
}

TEST(VerrouDossier, AReadOnlyFolderHasItsOwnSentence)
{
    // Skipped under the super-user, whose writes ignore the folder's permissions.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the super-user writes into a folder without write permission";
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    for (const bool AvecFichier : {false, true}) {
        SCOPED_TRACE(AvecFichier ? "a stale lock file left there" : "no lock file");
        if (AvecFichier) {
            QFile f(Dir.filePath(TVerrouDossier::NomFichier));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("99999\ndravo-conversations\n\n");
        }
        // The folder is made read and search only for the owner, so no file can be created or
        // replaced in it.
        QFile::setPermissions(Dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        TVerrouDossier Verrou(Dir.path());
        EXPECT_FALSE(Verrou.Prend());
        EXPECT_TRUE(Verrou.Message().contains(QStringLiteral("est en lecture seule"))) << Verrou.Message().toStdString();
        // Write permission is restored after each pass, so the next pass can plant its file and
        // the folder can be removed afterwards.
        QFile::setPermissions(Dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

// For each non-regular thing at the lock file path, two Prend calls must both be refused with the
// exact sentence naming its nature. Nothing is written through it: lstat's mode is unchanged, the
// link target keeps its bytes and the dangling link's target is never created. Once the thing is
// removed, a start succeeds.
TEST(VerrouDossier, WhatElseBearsTheLockFileNameIsNamedAndLeftAsItIs)
{
    QTemporaryDir Dir, Ailleurs;
    ASSERT_TRUE(Dir.isValid() && Ailleurs.isValid());
    const QString Chemin = Dir.filePath(TVerrouDossier::NomFichier);
    const QByteArray chemin = QFile::encodeName(Chemin);
    const QString Cible = Ailleurs.filePath(QStringLiteral("precieux.txt"));
    const QString Absente = Ailleurs.filePath(QStringLiteral("absent.txt"));
    const struct {
        const char* Cas;
        const char* Nature;
        std::function<bool()> Pose;
    } Cas[] = {
        {"a link to a file elsewhere", "un lien symbolique",
         [&] {
             QFile f(Cible);
             // The comma expression closes the file, so its 9 bytes are written before the link is
             // made.
             return f.open(QIODevice::WriteOnly) && f.write("a garder\n") == 9 && (f.close(), true)
                    && ::symlink(QFile::encodeName(Cible).constData(), chemin.constData()) == 0;
         }},
        {"a dangling link", "un lien symbolique",
         [&] { return ::symlink(QFile::encodeName(Absente).constData(), chemin.constData()) == 0; }},
        {"a named pipe", "un tube nommé", [&] { return ::mkfifo(chemin.constData(), 0644) == 0; }},
        {"a folder", "un dossier", [&] { return QDir().mkdir(Chemin); }},
    };
    for (const auto& c : Cas) {
        SCOPED_TRACE(c.Cas);
        ASSERT_TRUE(c.Pose());
        struct stat avant {};
        // lstat reports the link itself rather than its target, so a link that was replaced or
        // followed would show.
        ASSERT_EQ(::lstat(chemin.constData(), &avant), 0);
        // Twice: a first copy that got through would make the second wait on
        // it (a pipe) or read it.
        for (int copie = 0; copie < 2; ++copie) {
            TVerrouDossier Verrou(Dir.path());
            EXPECT_FALSE(Verrou.Prend());
            EXPECT_EQ(Verrou.Message(), QStringLiteral("Le fichier de verrou %1 est %2 et non un fichier ordinaire : le "
                                                       "client ne démarre pas. Supprimez-le, puis relancez le client.")
                                            .arg(QDir::toNativeSeparators(Chemin), QString::fromUtf8(c.Nature)));
        }
        // Nothing was recorded, so ProcessusInscrit reads 0.
        EXPECT_EQ(TVerrouDossier::ProcessusInscrit(Chemin), 0);
        // Left as it was, and nothing made or written elsewhere.
        struct stat apres {};
        ASSERT_EQ(::lstat(chemin.constData(), &apres), 0);
        EXPECT_EQ(apres.st_mode, avant.st_mode);
        EXPECT_EQ(Contenu(Cible), QFile::exists(Cible) ? QByteArray("a garder\n") : QByteArray("(absent)"));
        EXPECT_FALSE(QFileInfo::exists(Absente));
        // Once the operator removed it, the start goes on.
        if (QFileInfo(Chemin).isDir() && !QFileInfo(Chemin).isSymLink())
            QDir().rmdir(Chemin);
        else
            QFile::remove(Chemin);
        {
            TVerrouDossier Apres(Dir.path());
            EXPECT_TRUE(Apres.Prend()) << Apres.Message().toStdString();
        }
        // Removes the file Apres made, so the next case can place its own thing at the path.
        QFile::remove(Chemin);
    }
}

} // namespace
