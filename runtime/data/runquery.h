#pragma once
// The queries that cards declare. Beside the statement they keep the
// warnings of its compiled text and log them, under the line of the
// declaration, each time the statement has run without error: a warning
// logged first would take the line that the statement's own error needs.
#include "platform/db/sqldataset.h"

#include <QPointer>
#include <QStringList>

class TWap;

class TRunQuery : public db::Query {
    Q_OBJECT
public:
    explicit TRunQuery(QObject* parent = nullptr) : db::Query(parent) {}
    QPointer<TWap> Wap;
    int Line = 0;
    QStringList Warnings;

protected:
    void internalOpen(std::vector<db::FieldDef>& defs, std::vector<Values>& rows) override;
};
