// A test server started on a free loopback port for one test, with a plain
// HTTP client and small helpers to read JSON answers.
#pragma once
#include "TestServer.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>

struct HttpAnswer
{
    int Status = 0;  // 0 when the request failed in transport
    std::string Body;
    std::string ContentType;
    httplib::Error Error = httplib::Error::Success;

    QJsonObject Object() const { return QJsonDocument::fromJson(QByteArray::fromStdString(Body)).object(); }
    QJsonArray Value() const { return Object().value(QStringLiteral("value")).toArray(); }
    QString ErrorMessage() const
    {
        return Object().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
    }
};

class ServerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Server = std::make_unique<dravo::testserver::TestServer>();
        Server->Start("127.0.0.1", 0);
        Client = std::make_unique<httplib::Client>("127.0.0.1", Server->Port());
        Client->set_read_timeout(10, 0);
    }

    void TearDown() override
    {
        Client.reset();
        Server->Stop();
    }

    HttpAnswer Get(const std::string& APath, int AExpandLevel = -1)
    {
        httplib::Headers Headers;
        if (AExpandLevel >= 0)
            Headers.emplace("XData-ExpandLevel", std::to_string(AExpandLevel));
        return Convert(Client->Get(APath, Headers));
    }

    HttpAnswer Post(const std::string& APath, const std::string& ABody)
    {
        return Convert(Client->Post(APath, ABody, "application/json"));
    }

    // Today at midnight in the wire form (the seed dates two conversations today).
    static std::string Today()
    {
        return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString() + "T00:00:00.000";
    }

    std::unique_ptr<dravo::testserver::TestServer> Server;
    std::unique_ptr<httplib::Client> Client;

private:
    static HttpAnswer Convert(const httplib::Result& AResult)
    {
        HttpAnswer Answer;
        Answer.Error = AResult.error();
        if (AResult) {
            Answer.Status = AResult->status;
            Answer.Body = AResult->body;
            Answer.ContentType = AResult->get_header_value("Content-Type");
        }
        return Answer;
    }
};
