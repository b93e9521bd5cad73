#include "calc/myexp.h"

#include "calc/mysys.h"
#include "common/memdataset.h"
#include "evalcase.h"
#include "platform/component/component.h"
#include "platform/strings/stringlist.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace evaltest;
using db::FieldType;
using testsupport::MemDataSet;
using var::Variant;

namespace {

// Field text comes in the string kind of the field's type.
Variant ansi(const char* utf8) { return Variant::fromString(QString::fromUtf8(utf8), var::varString); }
Variant wide(const char* utf8) { return Variant::fromString(QString::fromUtf8(utf8), var::varOleStr); }

// The run's datasets as the document object lists them, a data module owning
// one more dataset, and the component lookup: once a test double over a map,
// once the system helpers' path lookup over the component model.
enum class Lookup { Double, Model };
// The datasets: the evaluator's test double, or the real dataset layer.
enum class Backend { Double, Layer };

std::unique_ptr<testsupport::TestDataSet> makeDataSet(Backend b, const QString& name, QObject* parent) {
    if (b == Backend::Layer) return std::make_unique<testsupport::LayerDataSet>(name, parent);
    return std::make_unique<MemDataSet>(name, parent);
}

class DataSetNames : public ::testing::TestWithParam<std::tuple<Lookup, Backend>> {
protected:
    DataSetNames()
        : ordersOwn(makeDataSet(std::get<1>(GetParam()), "Orders", &dm)),
          stockOwn(makeDataSet(std::get<1>(GetParam()), "Stock", &dm)), orders(*ordersOwn), stock(*stockOwn) {
        orders.addField("ID", FieldType::Integer);
        orders.addField("NAME", FieldType::String);
        orders.addField("WNAME", FieldType::WideString);
        orders.addField("QTY", FieldType::Smallint);
        orders.addField("PRICE", FieldType::Float);
        orders.addField("AMOUNT", FieldType::FMTBcd);
        orders.addField("WHEN", FieldType::DateTime);
        orders.addField("PAID", FieldType::Boolean);
        orders.addRow({1, str("pen"), str("筆"), Variant::fromSmallint(3), 1.25, Variant::fromFMTBcd("9.5"),
                       Variant::fromDate(41000), true});
        orders.addRow({}); // every field null

        stock.addField("QTY", FieldType::Integer);
        stock.addRow({Variant::null()});

        list.addObject("Orders", &orders);
        p.setDataSets(&list);
        p.setDM(&dm);
        form1.setObjectName("Form1");
        if (lookup() == Lookup::Double) {
            p.setComponentLookup([this](QObject* owner, QStringView path) -> QObject* {
                lookups.push_back({owner, path.toString()});
                auto it = components.find(path.toString().toUpper());
                return it == components.end() ? nullptr : it->second;
            });
            // Fields are components named dataset + field; Stock is a data-module dataset.
            for (int i = 0; i < orders.fieldCount(); ++i)
                components[orders.field(i)->objectName().toUpper()] = orders.field(i);
            components["STOCK"] = &stock;
            components["FORM1"] = &form1;
        } else {
            // The data module owns the datasets and their fields; Form1 is a
            // window of the application with a control of its own.
            p.setComponentLookup([this](QObject* owner, QStringView path) -> QObject* {
                lookups.push_back({owner, path.toString()});
                return FindComponentByPath(owner, path);
            });
            component::insertComponent(&dm, &orders);
            component::insertComponent(&dm, &stock);
            for (int i = 0; i < orders.fieldCount(); ++i)
                component::insertComponent(&dm, orders.field(i));
            component::insertComponent(&dm, stock.field(0));
            auto* edit = new QObject;
            edit->setObjectName("Edit1");
            component::insertComponent(&form1, edit);
            component::registerGlobal(&form1);
        }
    }
    ~DataSetNames() override {
        // Owners made by a test give what they hold back to its first owner,
        // under its first name, before they go: it is freed with that owner.
        for (const Lent& l : lent) {
            component::setName(l.c, l.name);
            component::insertComponent(l.owner, l.c);
        }
    }

    // Makes c reachable as the path "owner.name".
    void addPathComponent(const QString& owner, const QString& name, QObject* c) {
        if (lookup() == Lookup::Double) {
            components[(owner + u'.' + name).toUpper()] = c;
            return;
        }
        auto g = std::make_unique<QObject>();
        g->setObjectName(owner);
        component::registerGlobal(g.get());
        lent.push_back({c, component::ownerOf(c), c->objectName()});
        component::setName(c, name);
        component::insertComponent(g.get(), c);
        globals.push_back(std::move(g));
    }

    static Lookup lookup() { return std::get<0>(GetParam()); }

    QObject dm;
    QObject form1;
    std::unique_ptr<testsupport::TestDataSet> ordersOwn, stockOwn;
    testsupport::TestDataSet& orders;
    testsupport::TestDataSet& stock;
    strings::StringList list;
    std::map<QString, QObject*> components;
    std::vector<std::unique_ptr<QObject>> globals;
    struct Lent {
        QObject* c;
        QObject* owner;
        QString name;
    };
    std::vector<Lent> lent;
    std::vector<std::pair<QObject*, QString>> lookups;
    TParser p;
};

TEST_P(DataSetNames, DatasetMembers) {
    run(p, {
        {"Orders.COUNT", val(2)},
        {"orders.count", val(2)},
        {"Orders.BOF", val(true)},
        {"Orders.EOF", val(false)},
        {"Orders.ID", val(1)},
        {"Orders.name", val(ansi("pen"))},
        {"Orders.WNAME", val(wide("筆"))},
        {"Orders.PRICE*2", val(2.5)},
        {"Orders.AMOUNT", val(Variant::fromFMTBcd("9.5"))},
        {"Orders.FIELDS[1]", val(ansi("pen"))},
        {"Orders.fields[0+2]", val(wide("筆"))},
        {"Orders.FIELDS[1", val(ansi("pen"))}, // the closing bracket is taken unchecked
        {"Orders.Missing", err("Field not found:Missing")},
        {"Orders.Missing.More", err("Field not found:Missing.More")},
        {"Orders.FIELDS[8]", raises("List index out of bounds (8)")},
        {"Orders.FIELDS[-1]", raises("List index out of bounds (-1)")},
        {"Orders.FIELDS['x']", raises("Could not convert variant of type (UnicodeString) into type (Integer)")},
        {"Orders.FIELDS", err("Field not found:FIELDS")},
        {"Nowhere.ID", err("DataSet not found:Nowhere")},
    });
    orders.setRecNo(1);
    run(p, {{"Orders.BOF", val(false)}, {"Orders.EOF", val(true)}});
}

TEST_P(DataSetNames, StateNamesThreeStates) {
    const struct {
        db::DataSetState state;
        Variant expected;
    } cases[] = {
        {db::DataSetState::Browse, str("BROWSE")}, {db::DataSetState::Edit, str("EDIT")},
        {db::DataSetState::Insert, str("INSERT")}, {db::DataSetState::Inactive, Variant()},
        {db::DataSetState::SetKey, Variant()},     {db::DataSetState::CalcFields, Variant()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.state));
        if (!orders.setState(c.state)) continue;
        expectOutcome(evaluate(p, "Orders.STATE"), val(c.expected));
    }
}

// Null fields, by the way the name reaches them and the Nul switch.
TEST_P(DataSetNames, NullReplacementRules) {
    orders.setRecNo(1);
    const Variant null = Variant::null();
    const Variant emptyText = str("");
    const char* fields[] = {"ID", "NAME", "WNAME", "QTY", "PRICE", "AMOUNT", "WHEN", "PAID"};
    const struct {
        const char* rule;
        QString (*expr)(int index, const char* field);
        bool nul;
        Variant expected[8];
    } rules[] = {
        {"C: listed dataset, named field, Nul on",
         [](int, const char* f) { return QStringLiteral("Orders.%1").arg(f); }, true,
         {Variant(0), emptyText, emptyText, Variant(0), curr(0), curr(0), null, null}},
        {"named field, Nul off", [](int, const char* f) { return QStringLiteral("Orders.%1").arg(f); }, false,
         {null, null, null, null, null, null, null, null}},
        {"named field with a second dot: no replacement",
         [](int, const char* f) { return QStringLiteral("Orders.%1.x").arg(f); }, true,
         {null, null, null, null, null, null, null, null}},
        {"B: FIELDS index, Nul off", [](int i, const char*) { return QStringLiteral("Orders.FIELDS[%1]").arg(i); },
         false, {Variant(0), emptyText, emptyText, Variant(0), curr(0), Variant(0), null, null}},
        {"B: FIELDS index, Nul on", [](int i, const char*) { return QStringLiteral("Orders.FIELDS[%1]").arg(i); },
         true, {Variant(0), emptyText, emptyText, Variant(0), curr(0), Variant(0), null, null}},
        {"A: component path, Nul on", [](int, const char* f) { return QStringLiteral("Orders%1").arg(f); }, true,
         {Variant(0), emptyText, emptyText, Variant(0), curr(0), null, null, null}},
        {"component path, Nul off", [](int, const char* f) { return QStringLiteral("Orders%1").arg(f); }, false,
         {null, null, null, null, null, null, null, null}},
    };
    for (const auto& r : rules) {
        for (int i = 0; i < 8; ++i) {
            const QString expr = r.expr(i, fields[i]);
            SCOPED_TRACE(std::string(r.rule) + ": " + expr.toStdString());
            expectOutcome(evaluate(p, expr, r.nul), val(r.expected[i]));
        }
    }
}

TEST_P(DataSetNames, DataModuleDatasetsAndComponents) {
    run(p, {
        {"Stock.QTY", val(Variant::null())},          // never replaced
        {"OrdersNAME", val(ansi("pen"))},              // a field component by path
        {"Stock.Nope", err("Field not found:Nope")},
        {"Form1.Edit1", err("DataSet not found:Form1")}, // a component that is no dataset
        {"Form1", err("Unknown function identifier:Form1")},
    });
    run(p, {{"Stock.QTY", val(Variant::null())}}, true);
    // The lookup gets the data module and the name as written.
    lookups.clear();
    evaluate(p, "Stock.qty");
    ASSERT_FALSE(lookups.empty());
    EXPECT_EQ(lookups.front().first, &dm);
    EXPECT_EQ(lookups.front().second, "Stock.qty");
    EXPECT_EQ(lookups.back().second, "Stock");
}

TEST_P(DataSetNames, ResolutionOrder) {
    // the identifier table first, then a component path, then the dataset list
    p.SetVar("Orders.NAME", str("variable"));
    addPathComponent("Orders", "ID", orders.field(6));
    run(p, {{"Orders.NAME", val(str("variable"))}, {"Orders.ID", val(Variant::fromDate(41000))}});
}

TEST_P(DataSetNames, FreedOrForeignEntriesCountAsMissing) {
    auto gone = std::make_unique<MemDataSet>("Gone");
    list.addObject("Gone", gone.get());
    list.addObject("Plain", &form1); // not a dataset
    gone.reset();
    run(p, {{"Gone.ID", err("DataSet not found:Gone")}, {"Plain.ID", err("DataSet not found:Plain")}});
}

TEST_P(DataSetNames, WithoutListOrLookupNamesResolveToNothing) {
    TParser bare;
    bare.setComponentLookup(nullptr);
    run(bare, {{"Orders.ID", err("DataSet not found:Orders")}, {"OrdersID", err("Unknown function identifier:OrdersID")}});
}

class FakeRequest : public calc::HttpRequest {
public:
    std::optional<QString> sessionValue(const QString& name) const override {
        asked.push_back("session " + name);
        if (name == "USER") return QStringLiteral("ann");
        return std::nullopt;
    }
    std::optional<QString> queryParameter(const QString& name) const override {
        asked.push_back("query " + name);
        if (name == "ID") return QStringLiteral("12");
        return std::nullopt;
    }
    mutable QStringList asked;
};

TEST_P(DataSetNames, SessionAndRequestValues) {
    run(p, {{"SESSION.user", val(Variant::null())}, {"PARAM.id", val(Variant::null())},
            {"REQUEST.id", val(Variant::null())}});
    FakeRequest request;
    p.setRequest(&request);
    run(p, {
        {"SESSION.user", val(str("ann"))},
        {"session.nobody", val(Variant::null())},
        {"PARAM.id+1", val(13.0)},
        {"Request.Id", val(str("12"))},
        {"REQUEST.none", val(Variant::null())},
    });
    EXPECT_EQ(request.asked, QStringList({"session USER", "session NOBODY", "query ID", "query ID", "query NONE"}));
}

INSTANTIATE_TEST_SUITE_P(Lookups, DataSetNames,
                         ::testing::Combine(::testing::Values(Lookup::Double, Lookup::Model),
                                            ::testing::Values(Backend::Double, Backend::Layer)),
                         [](const ::testing::TestParamInfo<std::tuple<Lookup, Backend>>& info) {
                             return std::string(std::get<0>(info.param) == Lookup::Double ? "Double" : "Model") +
                                    (std::get<1>(info.param) == Backend::Double ? "" : "OnTheLayer");
                         });

// Names continuing over lead bytes, as on a double-byte system code page.
class FarEast : public calc::CodePageQuery {
public:
    explicit FarEast(bool japanese) : m_japanese(japanese) {}
    bool isFarEast() const override { return true; }
    bool isJapanese() const override { return m_japanese; }
    bool isLeadByte(uchar byte) const override { return byte >= 0xA1 && byte <= 0xA4; }

private:
    bool m_japanese;
};

TEST(ParserCodePage, NamesContinueOverLeadBytesOnFarEastPages) {
    const QString leadName = QString::fromUtf8("ab\u00A4\u4E00c"); // lead byte, then any character
    const QString kanaName = QString::fromUtf8("x\u00B1");         // low byte B1: Japanese only
    TParser p;
    p.SetVar(leadName, 7);
    p.SetVar(kanaName, 3);
    run(p, {{leadName + "+1", err("Invalid character:\u00A4")}, {kanaName, err("Invalid character:\u00B1")}});

    const FarEast big5(false);
    p.setCodePage(&big5);
    run(p, {{leadName + "+1", val(8)}, {kanaName, err("Invalid character:\u00B1")}});

    const FarEast japanese(true);
    p.setCodePage(&japanese);
    run(p, {{leadName + "+1", val(8)}, {kanaName + "*2", val(6)}, {"\u00A4x", err("Invalid character:\u00A4")}});

    p.setCodePage(nullptr);
    run(p, {{leadName, err("Invalid character:\u00A4")}});
}

} // namespace
