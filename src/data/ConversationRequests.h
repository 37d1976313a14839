// The named requests through which the program reads and writes the local
// cache file, as items (Name, Doc, Sql, Params) in their fixed order, ready
// to be loaded into a request provider.
//
// The texts are data: they live in the compiled-in resource of
// ConversationRequestsResource.cpp and are read from it once. Line breaks in
// the SQL texts are CR LF; blanks at line ends are kept.
#pragma once

#include <QList>
#include <QString>

struct TConversationRequest {
    QString Name;    // request id, lower case
    QString Doc;     // documentation text (empty for these requests)
    QString Sql;     // the request text
    QString Params;  // execution-parameter text, e.g. "%:I_IDSDIS=107||"; empty when none
};

// The requests in resource order. Raises Exception when the resource is
// malformed (a program defect, reported with the offending line).
const QList<TConversationRequest>& ConversationRequests();

// Reads requests from a resource text of the form described in
// ConversationRequestsResource.cpp.
QList<TConversationRequest> ParseConversationRequests(const QString& AResource);
