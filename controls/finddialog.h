#pragma once
// The find dialog of the navigator's locate button: a modal window asking
// for a field, a text and whether case matters, then a search of the
// dataset for the first record whose field holds the text anywhere.
//
// The search reads the rows without moving the cursor and moves once, to
// the row it found; when none holds the text it says "Record not found" and
// the dataset stays where it was. FindByField, FindValue and FindOption keep
// what was last searched, for the navigator's F3.
#include "controls/controlbase.h"
#include "platform/db/datasource.h"

#include <QObject>
#include <QPointer>

namespace controls {

class FindDialog : public QObject {
    Q_OBJECT
public:
    // Where the text may stand in the field, and where the search starts:
    // the one mode and start this dialog searches with.
    enum TFindMode { fmAnyPart };
    Q_ENUM(TFindMode)
    enum TFindScore { fsFromFirst };
    Q_ENUM(TFindScore)

private:
    Q_PROPERTY(db::DataSource* DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(TFindMode FindMode MEMBER FindMode)
    Q_PROPERTY(TFindScore FindScore MEMBER FindScore)
    Q_PROPERTY(QString FindByField MEMBER FindByField)
    Q_PROPERTY(QString FindValue MEMBER FindValue)

public:
    explicit FindDialog(QObject* owner = nullptr);
    ~FindDialog() override;

    db::DataSource* dataSource() const { return source_; }
    void setDataSource(db::DataSource* src) { source_ = src; }
    // The dataset searched: the source's, when it is open; else none.
    db::DataSet* dataSet() const;

    TFindMode FindMode = fmAnyPart;
    TFindScore FindScore = fsFromFirst;
    // db::LocateOption bits.
    unsigned FindOption = 0;
    QString FindByField;   // the field's name
    QString FindValue;

    // Where "Record not found" is said.
    Services services = Services{}.withDefaults();

    // Shows the dialog over the owner's window (a field list of the visible
    // fields by display name, the text, "Case insensitive", OK and Cancel);
    // OK searches. Answers whether a record was found. Without an open
    // dataset nothing is shown.
    virtual bool Execute();
    // The search OK runs. A field the dataset does not have raises.
    bool Search(const QString& fieldName, const QString& value, bool caseInsensitive);

private:
    QPointer<db::DataSource> source_;
};

} // namespace controls
