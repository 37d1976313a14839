#include "TStatementCache.h"

#include <sqlite3.h>

#include <string_view>

TStatementCache::~TStatementCache()
{
    Clear();
}

size_t TStatementCache::HashOf(const QByteArray& AScript)
{
    return std::hash<std::string_view>()(std::string_view(AScript.constData(), static_cast<size_t>(AScript.size())));
}

bool TStatementCache::Take(sqlite3* ADb, const QByteArray& AScript, size_t AHash, qsizetype AOffset, TEntry& AEntry)
{
    std::lock_guard<std::mutex> Lock(FMutex);
    if (!FDb || ADb != FDb || FIndex.empty())
        return false;
    const auto Found = FIndex.find(TKey{AScript, AHash, AOffset});
    if (Found == FIndex.end())
        return false;
    const TLru::iterator Node = Found->second;
    AEntry = std::move(Node->Entry);
    FIndex.erase(Found);
    FLru.erase(Node);
    return true;
}

void TStatementCache::Give(sqlite3* ADb, const QByteArray& AScript, size_t AHash, qsizetype AOffset, TEntry AEntry)
{
    if (!AEntry.Stmt)
        return;
    sqlite3_reset(AEntry.Stmt);
    sqlite3_clear_bindings(AEntry.Stmt);
    sqlite3_stmt* Dropped = nullptr;
    {
        std::lock_guard<std::mutex> Lock(FMutex);
        if (!FDb || ADb != FDb || FCapacity <= 0) {
            Dropped = AEntry.Stmt;
        } else {
            FLru.push_front(TNode{TKey{AScript, AHash, AOffset}, std::move(AEntry)});
            FIndex.emplace(FLru.front().Key, FLru.begin());
            if (static_cast<int>(FLru.size()) > FCapacity) {
                const TLru::iterator Last = std::prev(FLru.end());
                auto Range = FIndex.equal_range(Last->Key);
                for (auto It = Range.first; It != Range.second; ++It) {
                    if (It->second == Last) {
                        FIndex.erase(It);
                        break;
                    }
                }
                Dropped = Last->Entry.Stmt;
                FLru.erase(Last);
            }
        }
    }
    if (Dropped)
        sqlite3_finalize(Dropped);
}

void TStatementCache::Attach(sqlite3* ADb)
{
    std::lock_guard<std::mutex> Lock(FMutex);
    ClearLocked();
    FDb = ADb;
}

void TStatementCache::Clear()
{
    std::lock_guard<std::mutex> Lock(FMutex);
    ClearLocked();
    FDb = nullptr;
}

void TStatementCache::ClearLocked()
{
    for (TNode& Node : FLru)
        sqlite3_finalize(Node.Entry.Stmt);
    FLru.clear();
    FIndex.clear();
}

int TStatementCache::IdleCount() const
{
    std::lock_guard<std::mutex> Lock(FMutex);
    return static_cast<int>(FLru.size());
}
