// How ThreadSanitizer's reports are judged (tsan_reports.py): races the
// project's code or memory takes part in count, wherever Qt lies further out
// on the stack; a race wholly inside Qt does not, nor a value handed over
// through the program's marked hand-over. Each case is a report captured from
// one of the small programs in races/ built with ThreadSanitizer; in a
// ThreadSanitizer build the programs are also run afresh and their own
// reports judged the same way.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

struct TCas {
    const char* Programme;              // races/<name>.cpp, reports/<name>.txt
    bool Compte;                        // the run must fail on it
    std::vector<const char*> Indices;   // found in the reports kept
    bool PeutNeRienRapporter = false;   // a fresh run may write no report at all
};

const TCas KCas[] = {
    // A worker writes a QString that a UI timer handler reads.
    {"worker_qstring_timer", true, {"Location is global 'Etat'", "QString::size()"}},
    // A QThread counts in a plain int that a UI handler reads.
    {"qthread_int_handler", true, {"TCompteur::run()"}},
    // Two plain threads on a QString and a QList.
    {"threads_qstring_qlist", true, {"Location is global 'Texte'", "Location is global 'Liste'"}},
    // A queued call Qt makes, posts and frees under its own locks.
    {"qt_posted_events", false, {}},
    // A QByteArray member of a heap object appended to by one thread while
    // another copies it: the appending runs inside Qt, unseen, so what shows
    // is the copy's reference count and freeing against Qt's allocation.
    {"heap_qbytearray_append_copy", true, {"heap_qbytearray_append_copy.cpp:"}},
    // The same with a QString member.
    {"heap_qstring_append_copy", true, {"heap_qstring_append_copy.cpp:"}},
    // A QByteArray member of a heap object edited in place by a worker
    // (insert, remove) and by the UI thread (insert, remove, mid): every
    // access runs inside Qt, on a payload Qt allocated on the program's own
    // call.
    {"heap_qbytearray_insert_remove_mid", true, {"Location is heap block", "heap_qbytearray_insert_remove_mid.cpp:"}},
    // Such an object handed from a worker to the UI thread through the
    // program's marked hand-over: nothing of the project's is reported (only
    // the event object Qt makes and frees under its own lock).
    {"handed_over_qstring", false, {}, true},
    // A queued call whose event the project's application-wide event filter
    // reads on the UI thread: Qt made the event on the worker and handed it
    // over under its own queue lock.
    {"event_filter_queued_call", false, {}, true},
};

struct TSortie {
    int Code = -1;
    std::string Texte;
};

// Runs AArgs[0] with AArgs, extra environment AEnv (NAME=value), and returns
// its exit code and standard output. posix_spawn rather than QProcess, whose
// way of starting a child ThreadSanitizer does not follow.
TSortie Lance(const std::vector<std::string>& AArgs, const std::vector<std::string>& AEnv = {})
{
    std::vector<std::string> Env;
    for (char** E = environ; *E; ++E) {
        const std::string V(*E);
        bool Remplace = false;
        for (const std::string& A : AEnv)
            Remplace |= V.compare(0, A.find('=') + 1, A, 0, A.find('=') + 1) == 0;
        if (!Remplace)
            Env.push_back(V);
    }
    Env.insert(Env.end(), AEnv.begin(), AEnv.end());
    std::vector<char*> Argv, Envp;
    for (const std::string& A : AArgs)
        Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    for (const std::string& E : Env)
        Envp.push_back(const_cast<char*>(E.c_str()));
    Envp.push_back(nullptr);

    TSortie R;
    int Tube[2];
    if (pipe2(Tube, O_CLOEXEC) != 0)
        return R;
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Tube[1], STDOUT_FILENO);
    pid_t Pid = 0;
    const int Erreur = posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(), Envp.data());
    posix_spawn_file_actions_destroy(&Actions);
    close(Tube[1]);
    if (Erreur == 0) {
        char Tampon[4096];
        for (ssize_t Lu; (Lu = read(Tube[0], Tampon, sizeof(Tampon))) != 0;)
            if (Lu > 0)
                R.Texte.append(Tampon, size_t(Lu));
            else if (errno != EINTR)
                break;
        int Statut = 0;
        if (waitpid(Pid, &Statut, 0) == Pid && WIFEXITED(Statut))
            R.Code = WEXITSTATUS(Statut);
    }
    close(Tube[0]);
    return R;
}

TSortie Filtre(const std::string& AChemin)
{
    return Lance({DRAVO_PYTHON, DRAVO_TSAN_FILTER, AChemin});
}

// The filter's verdict on APath (a report file or a folder of them) is the
// case's.
void VerifieVerdict(const TCas& ACas, const std::string& AChemin)
{
    const TSortie S = Filtre(AChemin);
    ASSERT_NE(S.Code, -1) << "the filter did not run";
    if (ACas.Compte) {
        EXPECT_EQ(S.Code, 1) << S.Texte;
        EXPECT_EQ(S.Texte.find("ThreadSanitizer: 0 report(s) that count"), std::string::npos) << S.Texte;
    } else {
        EXPECT_EQ(S.Code, 0) << S.Texte;
        EXPECT_NE(S.Texte.find("ThreadSanitizer: 0 report(s) that count, "), std::string::npos) << S.Texte;
    }
    for (const char* I : ACas.Indices)
        EXPECT_NE(S.Texte.find(I), std::string::npos) << "'" << I << "' not among the reports kept:\n" << S.Texte;
}

TEST(TsanReports, ProjectRacesCountAndQtInternalOnesDoNot)
{
    for (const TCas& C : KCas) {
        SCOPED_TRACE(C.Programme);
        VerifieVerdict(C, std::string(DRAVO_TSAN_REPORTS) + "/" + C.Programme + ".txt");
    }
}

// A report's verdict does not depend on which access is written first, nor
// on frames of the sanitizer or of the C++ runtime before the access's own
// frame; a race that touches the project's memory or code counts unless it
// is one of the filter's benign kinds (Qt's reference counts, a thread Qt
// started on memory Qt made, Qt's own code on its own memory); a thread the
// project started through std::thread is the project's; an access whose
// stack was lost leaves the verdict to the others, unless a thread Qt
// started made it; a container's payload Qt allocates on the project's
// direct call is the project's memory, a block Qt allocates for its own code
// is not; a lock-order inversion counts unless every lock is taken inside
// libraries; any other report counts.
TEST(TsanReports, EdgesOfTheRule)
{
    const std::string Qt = "    #1 QCoreApplicationPrivate::sendPostedEvents(QObject*, int, QThreadData*) <null> "
                           "(libQt6Core.so.6+0x123aa0)\n";
    const std::string Projet = "    #1 TCache::Lit() src/conversations/TCache.cpp:12 (TCache_test+0x2363)\n";
    const std::string Intercepteur = "    #0 memcpy ../../../../src/libsanitizer/sanitizer_common/"
                                     "sanitizer_common_interceptors.inc:827 (libtsan.so.2+0x3d4ba)\n";
    const std::string Runtime = "    #0 std::_Rb_tree_insert_and_rebalance(bool, std::_Rb_tree_node_base*, "
                                "std::_Rb_tree_node_base*, std::_Rb_tree_node_base&) <null> (libstdc++.so.6+0xcc87a)\n";
    // Qt's inline code: a QString of whoever's memory it is, and a reference
    // count (Qt's own synchronization).
    const std::string QString_ = "    #1 QString::size() const /usr/include/x86_64-linux-gnu/qt6/QtCore/qstring.h:461 "
                                 "(TCache_test+0x23a1)\n" + Projet;
    const std::string Compte = "    #0 std::__atomic_base<int>::fetch_sub(int, std::memory_order) "
                               "/usr/include/c++/12/bits/atomic_base.h:628 (TCache_test+0x22bd5c)\n"
                               "    #1 bool QAtomicOps<int>::deref<int>(std::atomic<int>&) "
                               "/usr/include/x86_64-linux-gnu/qt6/QtCore/qatomic_cxx11.h:265 (TCache_test+0x22bd5c)\n" + Projet;
    const std::string AllocationQt = "    #0 malloc ../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:647 "
                                     "(libtsan.so.2+0x3ebb8)\n    #1 QArrayData::allocate(QArrayData**, long long, long long, "
                                     "long long, QArrayData::AllocationOption) <null> (libQt6Core.so.6+0x1f72b2)\n";
    // A payload allocated through a container's own functions, out of line
    // in Qt, on the project's call; and a block Qt allocates for code of its
    // own that the project called further out (a URL's text, a private object).
    const std::string AllocationConteneur = "    #0 realloc ../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:685 "
                                            "(libtsan.so.2+0x3f2a8)\n    #1 QArrayData::reallocateUnaligned(QArrayData*, void*, "
                                            "long long, long long, QArrayData::AllocationOption) <null> (libQt6Core.so.6+0x1f7433)\n"
                                            "    #2 QByteArray::reallocGrowData(long long) <null> (libQt6Core.so.6+0x1b9a42)\n";
    const std::string AllocationPourQt = "    #2 QUrl::toString(QFlags<QUrl::ComponentFormattingOption>) const <null> "
                                         "(libQt6Core.so.6+0x2a1b40)\n";
    const std::string ObjetPriveQt = "    #0 operator new(unsigned long) ../../../../src/libsanitizer/tsan/"
                                     "tsan_new_delete.cpp:64 (libtsan.so.2+0x96a3c)\n"
                                     "    #1 QObject::QObject(QObject*) <null> (libQt6Core.so.6+0x16e2d1)\n";
    // Qt's code on the access's own frame: a function Qt does not export,
    // and a container's exported function.
    const std::string QtInterne = "    #1 <null> <null> (libQt6Core.so.6+0x1edc4c)\n";
    const std::string ConteneurQt = "    #1 QByteArray::insert(long long, QByteArrayView) <null> (libQt6Core.so.6+0x1bb4b7)\n";
    const std::string Intercepteur_Liberation = "    #0 free ../../../../src/libsanitizer/tsan/"
                                                "tsan_interceptors_posix.cpp:706 (libtsan.so.2+0x47e82)\n";
    // A connection's slot object destroyed by Qt's inline code, and a
    // project's handler called as a slot.
    const std::string DetruitSlot = "    #0 operator delete(void*, unsigned long) ../../../../src/libsanitizer/tsan/"
                                    "tsan_new_delete.cpp:150 (libtsan.so.2+0x86c3d)\n"
                                    "    #1 impl /usr/include/x86_64-linux-gnu/qt6/QtCore/qobjectdefs_impl.h:405 "
                                    "(TCache_test+0x2e4011)\n" + Qt;
    const std::string Gestionnaire = "    #0 operator() src/data/THttpClient.cpp:222 (TCache_test+0x2e3f1d)\n"
                                     "    #1 call /usr/include/x86_64-linux-gnu/qt6/QtCore/qobjectdefs_impl.h:127 "
                                     "(TCache_test+0x2e3f1d)\n" + Qt;
    const auto Bloc = [](const std::string& AAllocation) {
        return "\n  Location is heap block of size 56 at 0x1 allocated by thread T1:\n" + AAllocation;
    };
    const auto Rapport = [](const std::string& AEntete, const std::string& A, const std::string& B,
                            const std::string& ALieu = std::string()) {
        return "==================\nWARNING: ThreadSanitizer: " + AEntete + " (pid=1)\n  Write of size 8 at 0x1 by main thread:\n" +
               A + "\n  Previous read of size 8 at 0x1 by thread T1:\n" + B + ALieu +
               "\n  Thread T1 (tid=2, running) created by main thread at:\n    #0 pthread_create <null> (libtsan.so.2+0x5e686)\n\n"
               "SUMMARY: ThreadSanitizer: " + AEntete + " x.cpp:1 in f\n==================\n";
    };
    // The same report with thread T1 started by the project through
    // std::thread rather than inside a library.
    const auto ParLeProjet = [](std::string ARapport) {
        const std::string Creation = "    #0 pthread_create <null> (libtsan.so.2+0x5e686)\n";
        return ARapport.replace(ARapport.find(Creation), Creation.size(),
                                Creation + "    #1 std::thread::_M_start_thread(std::unique_ptr<std::thread::_State, "
                                           "std::default_delete<std::thread::_State> >, void (*)()) <null> "
                                           "(libstdc++.so.6+0xd4578)\n");
    };
    // The same report with its earlier access a write, or its later one an
    // atomic write.
    const auto EcritureAvant = [](std::string ARapport) {
        return ARapport.replace(ARapport.find("  Previous read"), 15, "  Previous write");
    };
    const auto Atomique = [](std::string ARapport) {
        return ARapport.replace(ARapport.find("  Write of"), 10, "  Atomic write of");
    };
    const std::string Dbus = "    #1 dbus_connection_send_with_reply_and_block <null> (libdbus-1.so.3+0x1782e)\n";
    const auto Inversion = [](const std::string& A, const std::string& B) {
        const std::string Verrou = "    #0 pthread_mutex_lock ../../../../src/libsanitizer/sanitizer_common/"
                                   "sanitizer_common_interceptors.inc:4324 (libtsan.so.2+0x558e1)\n";
        return "==================\nWARNING: ThreadSanitizer: lock-order-inversion (potential deadlock) (pid=1)\n"
               "  Cycle in lock order graph: M1 (0x1) => M2 (0x2) => M1\n\n"
               "  Mutex M2 acquired here while holding mutex M1 in thread T1:\n" + Verrou + A +
               "\n  Mutex M1 acquired here while holding mutex M2 in thread T1:\n" + Verrou + B +
               "\nSUMMARY: ThreadSanitizer: lock-order-inversion (potential deadlock) x.cpp:1 in f\n==================\n";
    };
    // Qt frees memory after an access of the project's whose inline frames
    // the symbolizer lost.
    const auto Liberation = [](const char* AGenre) {
        return std::string("==================\nWARNING: ThreadSanitizer: data race (pid=1)\n"
                           "  Write of size 8 at 0x1 by thread T11:\n"
                           "    #0 free ../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:706 (libtsan.so.2+0x47e82)\n"
                           "    #1 QIODevicePrivate::~QIODevicePrivate() <null> (libQt6Core.so.6+0xf3835)\n\n  ") +
               AGenre +
               " of size 4 at 0x1 by main thread:\n"
               "    #0 std::_Sp_counted_ptr_inplace<TExchange, std::allocator<void>, (__gnu_cxx::_Lock_policy)2>::"
               "_M_dispose() <null> (TDravoConnexion_test+0x6d415)\n"
               "    #1 THttpClient::Send(THttpRequest&) ../src/data/THttpClient.cpp:304 (TDravoConnexion_test+0x6bdf2)\n\n"
               "SUMMARY: ThreadSanitizer: data race x.cpp:1 in f\n==================\n";
    };
    struct TLigne {
        const char* Cas;
        std::string Texte;
        bool Compte;
    };
    const TLigne Lignes[] = {
        {"both in Qt", Rapport("data race", Intercepteur + Qt, Qt), false},
        {"Qt, then the project", Rapport("data race", Qt, Projet), true},
        {"the project, then Qt past an interceptor", Rapport("data race", Intercepteur + Projet, Qt), true},
        {"the C++ runtime working for the project", Rapport("data race", Runtime + Projet, Qt), true},
        {"the C++ runtime working for Qt", Rapport("data race", Runtime + Qt, Qt), false},
        {"a stack not restored, the other in Qt", Rapport("data race", Qt, "    [failed to restore the stack]\n"), false},
        {"a stack not restored, the other the project's",
         Rapport("data race", "    [failed to restore the stack]\n", Projet), true},
        {"Qt's inline QString code on a global of the project's",
         Rapport("data race", QString_, Qt, "\n  Location is global 'Etat' of size 24 at 0x1 (TCache_test+0x5170)\n"), true},
        {"Qt's inline QString code on memory the project allocated",
         Rapport("data race", QString_, Qt, Bloc(Intercepteur + QString_)), true},
        {"Qt's inline QString code on memory Qt allocated by itself",
         Rapport("data race", QString_, Qt, Bloc(AllocationQt)), false},
        {"Qt's inline QString code where Qt made the memory, allocation not shown",
         Rapport("data race", QString_, AllocationQt), false},
        {"Qt's inline reference count", Rapport("data race", Compte, Intercepteur + Qt), false},
        {"Qt's inline queued call",
         Rapport("data race",
                 "    #1 impl /usr/include/x86_64-linux-gnu/qt6/QtCore/qobjectdefs_impl.h:405 (TCache_test+0x25fe09)\n" + Qt,
                 Qt),
         false},
        {"Qt destroys a slot object on another thread after its handler read its captures",
         Rapport("data race", DetruitSlot, Gestionnaire), false},
        {"the same, the read not made by the slot's call", Rapport("data race", DetruitSlot, Projet), true},
        {"the same, the handler writing",
         EcritureAvant(Rapport("data race", DetruitSlot, Gestionnaire)),
         true},
        {"a reference count of the project's, the memory freed inside Qt", Liberation("Previous atomic write"), false},
        {"a plain write of the project's, the memory freed inside Qt", Liberation("Previous write"), true},
        {"an atomic write on a line of the project's, into memory Qt touched by itself",
         Atomique(Rapport("data race", Projet, Intercepteur + Qt)),
         true},
        {"Qt's library copying into a global of the project's",
         Rapport("data race", Intercepteur + Qt, Intercepteur + Qt,
                 "\n  Location is global 'Etat' of size 24 at 0x1 (TCache_test+0x5170)\n"),
         true},
        {"the project frees what Qt's thread made by itself",
         Rapport("data race", Intercepteur_Liberation + "    #1 TExchange::~TExchange() <null> (TCache_test+0x6d195)\n",
                 AllocationQt),
         false},
        {"the project writes into what Qt's thread made by itself", Rapport("data race", Projet, AllocationQt), true},
        {"the project frees what a thread of its own made through Qt",
         ParLeProjet(Rapport("data race",
                             Intercepteur_Liberation + "    #1 TExchange::~TExchange() <null> (TCache_test+0x6d195)\n",
                             AllocationQt)),
         true},
        {"Qt's inline QString code on what a thread of the project's made through Qt",
         ParLeProjet(Rapport("data race", QString_, AllocationQt)), true},
        {"a reference count taken on what another thread has just made through Qt",
         Atomique(ParLeProjet(Rapport("data race", Compte, AllocationQt))),
         true},
        {"the project frees through Qt what a thread Qt started wrote, that thread's stack lost",
         Rapport("data race", Intercepteur_Liberation + Qt + Projet, "    [failed to restore the stack]\n"), false},
        {"the same, the lost stack a thread's of the project's",
         ParLeProjet(Rapport("data race", Intercepteur_Liberation + Qt + Projet, "    [failed to restore the stack]\n")),
         true},
        {"Qt frees shared data that another holder read through Qt",
         ParLeProjet(Rapport("data race", Intercepteur_Liberation + Qt + Projet, Intercepteur + Qt + Projet)), false},
        {"Qt frees data that another thread wrote through Qt",
         EcritureAvant(
             ParLeProjet(Rapport("data race", Intercepteur_Liberation + Qt + Projet, Intercepteur + Qt + Projet))),
         true},
        {"Qt's own code on Qt's memory, the project's code further out on both stacks",
         ParLeProjet(Rapport("data race", Intercepteur + Qt + Projet, Intercepteur + Qt + Projet, Bloc(AllocationQt))),
         false},
        {"Qt's own code on a payload Qt allocated on the project's direct call",
         ParLeProjet(Rapport("data race", Intercepteur + Qt + Projet, Intercepteur + Qt + Projet,
                             Bloc(AllocationQt + Projet))),
         true},
        {"the same, the payload grown through the container's own functions",
         ParLeProjet(Rapport("data race", Intercepteur + Qt + Projet, Intercepteur + Qt + Projet,
                             Bloc(AllocationConteneur + Projet))),
         true},
        {"the same, the allocation shown as the other access",
         ParLeProjet(Rapport("data race", Intercepteur + Qt + Projet, AllocationConteneur + Projet)), true},
        {"Qt's own code on a payload Qt allocated for its own code the project called",
         ParLeProjet(Rapport("data race", Intercepteur + Qt + Projet, Intercepteur + Qt + Projet,
                             Bloc(AllocationQt + AllocationPourQt + Projet))),
         false},
        {"a thread Qt started reads a payload Qt made on the project's call and was handed",
         Rapport("data race", Intercepteur + Qt + Projet, Intercepteur + Qt, Bloc(AllocationQt + Projet)), false},
        {"Qt's unexported code on both sides, on a block Qt grew during the project's call",
         ParLeProjet(Rapport("data race", Intercepteur + QtInterne + Projet, Intercepteur + QtInterne + Projet,
                             Bloc(AllocationConteneur + Projet))),
         false},
        {"the same, one side a container's exported function",
         ParLeProjet(Rapport("data race", Intercepteur + ConteneurQt + Projet, Intercepteur + QtInterne + Projet,
                             Bloc(AllocationQt + Projet))),
         true},
        {"Qt's own code on a private object Qt allocated on the project's call",
         ParLeProjet(Rapport("data race", Intercepteur + Qt + Projet, Intercepteur + Qt + Projet,
                             Bloc(ObjetPriveQt + Projet))),
         false},
        {"a lock-order inversion inside a library", Inversion(Dbus, Dbus), false},
        {"a lock-order inversion with a lock of the project's", Inversion(Dbus, Projet), true},
        {"neither a race nor a lock order", Rapport("heap-use-after-free", Qt, Qt), true},
    };
    QTemporaryDir Dossier;
    ASSERT_TRUE(Dossier.isValid());
    for (const TLigne& L : Lignes) {
        SCOPED_TRACE(L.Cas);
        const QString Chemin = Dossier.filePath(QStringLiteral("rapport"));
        QFile F(Chemin);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
        F.write(QByteArray::fromStdString(L.Texte));
        F.close();
        const TSortie S = Filtre(Chemin.toStdString());
        EXPECT_EQ(S.Code, L.Compte ? 1 : 0) << S.Texte;
    }
}

#if defined(__SANITIZE_THREAD__)
// The same programs built here with ThreadSanitizer, run now: their reports
// get the same verdicts.
TEST(TsanReports, FreshReportsOfTheRacePrograms)
{
    for (const TCas& C : KCas) {
        SCOPED_TRACE(C.Programme);
        QTemporaryDir Rapports;
        ASSERT_TRUE(Rapports.isValid());
        const TSortie Course =
            Lance({std::string(DRAVO_TSAN_RACES) + "/tsan_race_" + C.Programme},
                  {"TSAN_OPTIONS=exitcode=0 history_size=7 log_path=" + Rapports.filePath("tsan").toStdString(),
                   "QT_NO_GLIB=1"});
        ASSERT_EQ(Course.Code, 0);
        if (!C.PeutNeRienRapporter) {
            ASSERT_FALSE(QDir(Rapports.path()).entryList(QDir::Files).isEmpty()) << "no report written";
        }
        VerifieVerdict(C, Rapports.path().toStdString());
    }
}
#endif

}  // namespace
