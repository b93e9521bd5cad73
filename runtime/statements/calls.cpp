// Method calls on components (call, invoke): the argument array, the target
// found by name, and the dispatcher of the methods a deck may call by name.
#include "runtime/document/mywap.h"

#include "calc/myexp.h"
#include "calc/mysys.h"
#include "controls/mydbgrids.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "runtime/document/DataMod.h"
#include "runtime/output/outputfiles.h"

#include <QWidget>

#include <string_view>
#include <unordered_map>

namespace {

enum class M {
    Unknown,
    FieldsGet, ItemsGet, Add, AddFieldDef, Clear, Find, Update,
    LoadFromFile, SaveToFile, LoadFromStream, SaveToStream,
    Open, Close, First, Last, Next, Prior, Cancel, Delete, Post, Append, Insert, Edit, Refresh,
    DisableControls, EnableControls, FieldByName, GetFieldNames,
    FindFirst, FindLast, FindNext, FindPrior, GetBookmark, GotoBookmark, FreeBookmark, Locate, IsEmpty,
    ParamByName, FindParam, SelectedDelete,
};

// The method of a name, upper-cased in ASCII on the stack: decks call
// methods inside loops over every record.
M methodOf(QStringView name) {
    static const std::unordered_map<std::string_view, M> table = {
        {"FIELDS.GET", M::FieldsGet}, {"ITEMS.GET", M::ItemsGet}, {"ADD", M::Add},
        {"ADDFIELDDEF", M::AddFieldDef}, {"CLEAR", M::Clear}, {"FIND", M::Find}, {"UPDATE", M::Update},
        {"LOADFROMFILE", M::LoadFromFile}, {"SAVETOFILE", M::SaveToFile},
        {"LOADFROMSTREAM", M::LoadFromStream}, {"SAVETOSTREAM", M::SaveToStream},
        {"OPEN", M::Open}, {"CLOSE", M::Close}, {"FIRST", M::First}, {"LAST", M::Last}, {"NEXT", M::Next},
        {"PRIOR", M::Prior}, {"CANCEL", M::Cancel}, {"DELETE", M::Delete}, {"POST", M::Post},
        {"APPEND", M::Append}, {"INSERT", M::Insert}, {"EDIT", M::Edit}, {"REFRESH", M::Refresh},
        {"DISABLECONTROLS", M::DisableControls}, {"ENABLECONTROLS", M::EnableControls},
        {"FIELDBYNAME", M::FieldByName}, {"GETFIELDNAMES", M::GetFieldNames},
        {"FINDFIRST", M::FindFirst}, {"FINDLAST", M::FindLast}, {"FINDNEXT", M::FindNext},
        {"FINDPRIOR", M::FindPrior}, {"GETBOOKMARK", M::GetBookmark}, {"GOTOBOOKMARK", M::GotoBookmark},
        {"FREEBOOKMARK", M::FreeBookmark}, {"LOCATE", M::Locate}, {"ISEMPTY", M::IsEmpty},
        {"PARAMBYNAME", M::ParamByName}, {"FINDPARAM", M::FindParam}, {"SELECTEDDELETE", M::SelectedDelete},
    };
    char buf[24];
    if (name.size() >= qsizetype(sizeof buf))
        return M::Unknown;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c >= 128)
            return M::Unknown;  // no method has other letters
        buf[i] = char(c >= u'a' && c <= u'z' ? c - 32 : c);
    }
    const auto it = table.find(std::string_view(buf, size_t(name.size())));
    return it == table.end() ? M::Unknown : it->second;
}

// A key value or an array of them (several key fields) as the layer's key
// list.
QVariant locateKeys(const var::Variant& v) {
    if (!v.isArray())
        return db::storage::fromVariant(v);
    QVariantList keys;
    const var::Variant* e = v.arrayElements();
    for (int i = 0, n = v.arrayCount(); i < n; ++i)
        keys << db::storage::fromVariant(e[i]);
    return keys;
}

// invoke's option list: 0 matches ignoring case, 1 a partial key; other
// numbers add nothing.
unsigned locateOptions(const var::Variant& v) {
    if (v.isEmpty() || v.isNull())
        return 0;
    unsigned options = 0;
    const auto add = [&options](const var::Variant& e) {
        const int n = e.toInt();
        if (n == 0)
            options |= db::loCaseInsensitive;
        else if (n == 1)
            options |= db::loPartialKey;
    };
    if (v.isArray()) {
        const var::Variant* e = v.arrayElements();
        for (int i = 0, n = v.arrayCount(); i < n; ++i)
            add(e[i]);
    } else {
        add(v);
    }
    return options;
}

void dispatch(TCard& card, const TCard::TCallTarget& target, QStringView method, TCard::TCallArgs& a,
              var::Variant& result, bool invoke) {
    using Kind = TCard::TCallTarget::Kind;
    const M m = methodOf(method);
    if (m == M::Unknown || !target.object)
        return;
    THandleTable& handles = card.FWap->Handles;
    auto* ds = qobject_cast<db::DataSet*>(target.object);

    switch (target.kind) {
    case Kind::Fields:
        if (m == M::FieldsGet && ds) {
            db::Field* f = ds->field(a[0].toInt());
            if (!f)
                db::raise(db::msg::FieldIndexError);
            result = handles.add(f);
        }
        return;
    case Kind::FieldDefs: {
        if (!ds)
            return;
        db::FieldDefs& defs = ds->fieldDefs();
        switch (m) {
        case M::ItemsGet: {
            const int i = a[0].toInt();
            defs.at(i);  // raises outside the list
            result = handles.addFieldDef(ds, i);
            break;
        }
        case M::Add: {
            const int type = a[1].toInt();
            if (type < int(db::FieldType::Unknown) || type > int(db::FieldType::Single))
                db::raise(QStringLiteral("Invalid field type"));
            defs.add(var::VarToStr(a[0]), db::FieldType(type), a[2].toInt(), a[3].toBool());
            break;
        }
        case M::AddFieldDef:
            defs.addFieldDef();
            result = handles.addFieldDef(ds, defs.count() - 1);
            break;
        case M::Clear: defs.clear(); break;
        case M::Find: {
            const QString name = var::VarToStr(a[0]);
            const int i = defs.indexOf(name);
            if (i < 0)
                db::raise(QString(db::msg::FieldNotFound).arg(name));
            result = handles.addFieldDef(ds, i);
            break;
        }
        case M::Update: defs.update(); break;
        default: break;
        }
        return;
    }
    case Kind::Param:
        return;  // parameters are bound by the SQL compiler: none holds a value here
    case Kind::Params:
        if (!ds)
            return;
        if (m == M::ParamByName)
            result = handles.add(ds->params().paramByName(var::VarToStr(a[0])));
        else if (m == M::FindParam)
            result = handles.add(ds->params().findParam(var::VarToStr(a[0])));
        else if (m == M::ItemsGet)
            result = handles.add(ds->params().at(a[0].toInt()));
        return;
    case Kind::Component:
        break;
    }

    if (auto* f = qobject_cast<db::Field*>(target.object); f && f->isBlob()) {
        // No statement makes a stream: the stream methods have nothing to
        // read or write.
        if (m == M::LoadFromFile)
            f->loadFromFile(LocalFilePath(card.FWap->FFileName, var::VarToStr(a[0])));
        else if (m == M::SaveToFile)
            f->saveToFile(LocalFilePath(card.FWap->FFileName, var::VarToStr(a[0])));
        return;
    }
    if (!ds)
        return;
    switch (m) {
    case M::Open: ds->open(); break;
    case M::Close: ds->close(); break;
    case M::First: ds->first(); break;
    case M::Last: ds->last(); break;
    case M::Next: ds->next(); break;
    case M::Prior: ds->prior(); break;
    case M::Cancel: ds->cancel(); break;
    case M::Delete: ds->remove(); break;
    case M::Post: ds->post(); break;
    case M::Append: ds->append(); break;
    case M::Insert: ds->insert(); break;
    case M::Edit: ds->edit(); break;
    case M::Refresh: ds->refresh(); break;
    case M::DisableControls: ds->disableControls(); break;
    case M::EnableControls: ds->enableControls(); break;
    case M::FieldByName: result = handles.add(ds->fieldByName(var::VarToStr(a[0]))); break;
    case M::FindFirst: result = var::Variant(ds->findFirst()); break;
    case M::FindLast: result = var::Variant(ds->findLast()); break;
    case M::FindNext: result = var::Variant(ds->findNext()); break;
    case M::FindPrior: result = var::Variant(ds->findPrior()); break;
    case M::GetBookmark: card.SavePlace = ds->getBookmark(); break;
    case M::GotoBookmark:
        // An empty slot moves nothing; a bookmark of another dataset, or of
        // a record that is gone, is the layer's "Record not found".
        if (!card.SavePlace.isNull())
            ds->gotoBookmark(card.SavePlace);
        break;
    case M::FreeBookmark: ds->freeBookmark(card.SavePlace); break;
    case M::Locate:
        if (invoke)
            result = var::Variant(ds->locate(var::VarToStr(a[0]), locateKeys(a[1]), locateOptions(a[2])));
        else
            ds->locate(var::VarToStr(a[0]), locateKeys(a[1]), db::loCaseInsensitive);
        break;
    case M::IsEmpty: result = var::Variant(ds->isEmpty()); break;
    default: break;  // GETFIELDNAMES: no statement makes a list to fill
    }
}

// Evaluates one argument expression into the next index. A value that fails
// leaves its index unassigned; an eleventh value is the value model's index
// error.
void storeArg(TCard& card, const QString& expr, TCard::TCallArgs& args, int& index) {
    var::Variant v;
    if (card.Expression(expr, true, v)) {
        if (index >= TCard::kCallArgs)
            throw var::EVariantBadIndexError();
        args[size_t(index)] = std::move(v);
    }
    ++index;
}

// The argument text cut at ";", from index 0; an empty piece ends the list.
void scanArgs(TCard& card, const QString& text, TCard::TCallArgs& args) {
    static const QString semicolon = QStringLiteral(";");
    int pos = 1, index = 0;
    QString token;
    while (pos > 0) {
        ScanToken(text, semicolon, pos, token);
        if (token.isEmpty())
            break;
        storeArg(card, token, args, index);
    }
}

// The target of a call: the card window's component, else the data
// module's, else the run's dataset of that name. inWindow tells which.
QObject* findTarget(TCard& card, const QString& name, bool& inWindow) {
    inWindow = false;
    if (card.NEO)
        if (QObject* c = FindComponentByPath(card.NEO, name)) {
            inWindow = true;
            return c;
        }
    if (QObject* c = FindComponentByPath(card.FWap->DM(), name))
        return c;
    return card.GetTable(name);
}

} // namespace

void TCard::CallMethod(const TCallTarget& Target, QStringView Method, TCallArgs& Args, var::Variant& Result) {
    dispatch(*this, Target, Method, Args, Result, false);
}

void TCard::InvokeMethod(const TCallTarget& Target, QStringView Method, TCallArgs& Args, var::Variant& Result) {
    dispatch(*this, Target, Method, Args, Result, true);
}

void TCard::_call(xml::Node Node) {
    QString name, method, params, result;
    const QString guard = ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        if (a == "name")
            name = std::move(v);
        else if (a == "method")
            method = std::move(v);
        else if (a == "params")
            params = std::move(v);
        else if (a == "result")
            result = std::move(v);
    });
    if (!GuardPasses(guard))
        return;
    TCallArgs args;
    scanArgs(*this, params, args);
    bool inWindow = false;
    QObject* target = findTarget(*this, name, inWindow);
    if (!target)
        return;
    var::Variant answer = var::Variant::fromByte(0);
    CallMethod({TCallTarget::Kind::Component, target}, method, args, answer);
    if (!result.isEmpty())
        FWap->Evaluator->SetVar(result, answer);
}

void TCard::_invoke(xml::Node Node) {
    QString name, method, params, result;
    TCallArgs args;
    int next = 0;
    const QString guard = ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        if (a == "name" || a == "obj" || a == "instance" || a == "component")
            name = std::move(v);
        else if (a == "method")
            method = std::move(v);
        else if (a == "params" || a == "args" || a == "argument")
            params = std::move(v);
        else if (a == "result")
            result = std::move(v);
        else if (a.size() == 4 && a.substr(0, 3) == "arg" && a[3] >= '1' && a[3] <= '6')
            storeArg(*this, v, args, next);  // where it stands; its digit chooses nothing
    });
    if (!GuardPasses(guard))
        return;
    if (!params.isEmpty())
        scanArgs(*this, params, args);
    next = 0;
    for (xml::Node child : Node.children()) {
        if (!child.isElement() || !child.nameIs("arg"))
            continue;
        const QString value = EV(child.attribute(QStringLiteral("value")).value_or(QString()));
        if (!value.isEmpty())
            storeArg(*this, value, args, next);
    }
    bool inWindow = false;
    QObject* target = findTarget(*this, name, inWindow);
    if (!target)
        return;
    var::Variant answer = var::Variant::fromByte(0);
    if (auto* grid = inWindow ? qobject_cast<controls::TmyDBGrid*>(target) : nullptr) {
        // A grid of the window has one method; any other does nothing and
        // stores nothing.
        if (methodOf(method) != M::SelectedDelete)
            return;
        grid->SelectedRows().Delete();
        if (!result.isEmpty())
            FWap->Evaluator->SetVar(result, answer);
        return;
    }
    InvokeMethod({TCallTarget::Kind::Component, target}, method, args, answer);
    if (!result.isEmpty())
        FWap->Evaluator->SetVar(result, answer);
}
