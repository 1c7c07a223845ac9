/*
 * Lets tests see what a crash client would send without any network. Each envelope is split into
 * its header, item and event lines and appended to a vector owned by the test, which must outlive
 * the sender.
 */
#pragma once
// A sender that keeps every envelope instead of posting it, and a reader of the envelope lines.
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <vector>

#include "platform/crash/crash_client.h"

namespace crashtest {

struct SentEnvelope {
  QUrl url;
  QByteArray auth;
  QJsonObject header;
  QJsonObject item;
  QJsonObject event;
  QByteArray raw;
};

inline SentEnvelope readEnvelope(const QUrl& url, const QByteArray& auth, const QByteArray& raw) {
  const QList<QByteArray> lines = raw.split('\n');
  SentEnvelope e{url, auth, {}, {}, {}, raw};
  // With fewer than three lines the JSON parts stay empty, and raw still shows what came.
  if (lines.size() >= 3) {
    e.header = QJsonDocument::fromJson(lines[0]).object();
    e.item = QJsonDocument::fromJson(lines[1]).object();
    e.event = QJsonDocument::fromJson(lines[2]).object();
  }
  return e;
}

class RecordingSender : public pobi::EnvelopeSender {
 public:
  explicit RecordingSender(std::vector<SentEnvelope>* into, int status = 200) : into_(into), status_(status) {}
  void send(const QUrl& url, const QByteArray& auth, const QByteArray& envelope,
            std::function<void(int)> done) override {
    into_->push_back(readEnvelope(url, auth, envelope));
    // Reports the outcome before send returns, so tests need no event loop to see it.
    if (done) done(status_);
  }

 private:
  std::vector<SentEnvelope>* into_;
  int status_;
};

inline QStringList tagKeys(const QJsonObject& event) { return event.value("tags").toObject().keys(); }
inline QString tag(const QJsonObject& event, const QString& key) {
  return event.value("tags").toObject().value(key).toString();
}

}  // namespace crashtest
