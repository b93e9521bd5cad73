#pragma once
// The expression evaluator of the card language. It scans, parses (recursive
// descent) and evaluates in one pass directly on the text, with a stack of
// values; there is no syntax tree. Names resolve to the identifier table
// (registered functions, then the run's variables), to components through a
// lookup hook, and to the run's datasets. The first error of an evaluation is
// kept as text in Error(); conversions outside function calls raise to the
// caller instead.
#include "platform/variant/variant.h"

#include <QObject>
#include <QString>
#include <QStringView>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace strings {
class StringList;
}
namespace db {
class Field;
}

namespace calc {

// A server-side HTTP request whose session values and query parameters names
// such as SESSION.X and PARAM.X read. nullopt: no session or no such value.
class HttpRequest {
public:
    virtual ~HttpRequest() = default;
    virtual std::optional<QString> sessionValue(const QString& name) const = 0;
    virtual std::optional<QString> queryParameter(const QString& name) const = 0;
};

// What the scanner needs to know of the system code page: on a double-byte
// (far-east) page a name continues over a lead byte and the character after
// it, and on the Japanese page also over characters whose low byte is A1-DF.
// The default answers "not far-east".
class CodePageQuery {
public:
    virtual ~CodePageQuery() = default;
    virtual bool isFarEast() const { return false; }
    virtual bool isJapanese() const { return false; }
    virtual bool isLeadByte(uchar byte) const { return false; }
};

} // namespace calc

class TParser : public QObject {
    Q_OBJECT
public:
    enum TExprToken {
        tcEqual, tcNe, tcLt, tcGt, tcLe, tcGe, tcPlus, tcMinus, tcOR, tcStar, tcSlash, tcDIV,
        tcMOD, tcAND, tcIdentifier, tcNumber, tcHex, tcString, tcDot, tcNOT, tcLParen, tcRParen,
        tcLArray, tcRArray, tcName, tcComma, tcEnd
    };
    enum TStIdentKind { ikConstant, ikArray, ikVariable, ikFunction };

    // Routines receive their arguments by reference and answer a new value; a
    // routine fails by throwing (any exception), which the evaluator records
    // as "Numeric error".
    using TStFunction0Param = std::function<var::Variant()>;
    using TStFunction1Param = std::function<var::Variant(const var::Variant& Value)>;
    using TStFunction2Param = std::function<var::Variant(const var::Variant&, const var::Variant&)>;
    using TStFunction3Param =
        std::function<var::Variant(const var::Variant&, const var::Variant&, const var::Variant&)>;
    using TStFunction4Param = std::function<var::Variant(const var::Variant&, const var::Variant&,
                                                         const var::Variant&, const var::Variant&)>;
    // The elements of the one array argument and the index of its last element.
    using TStFunctionAParam = std::function<var::Variant(const var::Variant* elements, int high)>;

    struct TStIdentRec {
        QString Name; // upper-cased
        var::Variant Value;
        TStIdentKind Kind = ikConstant;
        var::Variant* VarAddr = nullptr; // ikVariable: where the value lives
        int PCount = 0;                  // ikFunction: 0..4 (1 for an argument list)
        std::variant<std::monostate, TStFunction0Param, TStFunction1Param, TStFunction2Param,
                     TStFunction3Param, TStFunction4Param, TStFunctionAParam>
            Func;
    };

    // Finds a component by owner and path ("Form.Name" or "Name"); the
    // evaluator uses it for names that are no identifier. By default the
    // system helpers' FindComponentByPath; without one, no name resolves to
    // a component.
    using ComponentLookup = std::function<QObject*(QObject* owner, QStringView path)>;

    // owner: the component that owns and frees the evaluator (may be null).
    explicit TParser(QObject* owner = nullptr);
    ~TParser() override;

    // Evaluates Expression(): true with the result in Value(), false with the
    // first error in Error() (Value() then keeps the last success).
    bool AnalyzeExpression();

    QObject* DM() const { return FDM; }
    void setDM(QObject* dm) { FDM = dm; }
    // name = dataset object lines; not owned.
    strings::StringList* DataSets() const { return FDataSets; }
    void setDataSets(strings::StringList* list) { FDataSets = list; }
    calc::HttpRequest* Request() const { return FRequest; }
    void setRequest(calc::HttpRequest* request) { FRequest = request; }
    QObject* Response() const { return FResponse; }
    void setResponse(QObject* response) { FResponse = response; }
    const QString& Expression() const { return FExpression; }
    void setExpression(const QString& text) { FExpression = text; }
    bool Nul() const { return FNul; }
    void setNul(bool on) { FNul = on; }
    const QString& Error() const { return FError; }
    void setError(const QString& text) { FError = text; }
    const var::Variant& Value() const { return FValue; }
    void setValue(const var::Variant& v) { FValue = v; }

    void setComponentLookup(ComponentLookup lookup) { FComponentLookup = std::move(lookup); }
    // Not owned; by default, and after nullptr, the system code page.
    void setCodePage(const calc::CodePageQuery* query);

    // --- identifier table ---------------------------------------------------
    // Index of the first entry of that name (ignoring case), or -1.
    int FindIdent(QStringView Name) const;
    // A copy of the entry's value (empty for a function); Null without entry.
    var::Variant GetVar(QStringView Name) const;
    void SetVar(const QString& Name, const var::Variant& Value);
    void SetAry(QStringView Name, int Ary, const var::Variant& Value);
    void DelVar(QStringView Name);
    void ClearIdentifiers();
    void AddFunction0Param(const QString& Name, TStFunction0Param FunctionAddr);
    void AddFunction1Param(const QString& Name, TStFunction1Param FunctionAddr);
    void AddFunction2Param(const QString& Name, TStFunction2Param FunctionAddr);
    void AddFunction3Param(const QString& Name, TStFunction3Param FunctionAddr);
    void AddFunction4Param(const QString& Name, TStFunction4Param FunctionAddr);
    void AddFunctionAParam(const QString& Name, TStFunctionAParam FunctionAddr);

    int IdentCount() const { return int(eIdentList.size()); }
    const TStIdentRec& Ident(int index) const { return *eIdentList.at(size_t(index)); }

private:
    enum class NullRule { None, A, B, C };

    void AddInternalFunctions();
    void addFunction(const QString& name, int pcount, decltype(TStIdentRec::Func) fn);
    void appendIdent(std::unique_ptr<TStIdentRec> rec);
    void rebuildHash();
    int lookup(QStringView upperName, quint32 hash) const;

    void SetError(const QString& msg);
    void SetError(const QString& msg, QStringView detail);
    void Push(const var::Variant& v) { eStack.push_back(v); }
    void Push(var::Variant&& v) { eStack.push_back(std::move(v)); }
    void Pop(var::Variant& v);
    void ClearStack() { eStack.clear(); }
    int StackCount() const { return int(eStack.size()); }
    bool StackEmpty() const { return eStack.empty(); }

    void NextToken();
    void windDown();
    void Comparison();
    void SimpleExpression();
    void Term();
    void Factor();
    void ListLiteral();
    void Identifier();
    bool ArgumentList(int count);
    void CallFunction(const TStIdentRec& rec);
    void DataSetMember(QObject* dataSet, QStringView suffixWritten, QStringView suffixUpper);
    var::Variant fieldValue(const db::Field* field, NullRule rule) const;

    QStringView tokenText() const { return QStringView(FTokenStart, FTokenLength); }

    QString FExpression;
    bool FNul = false;
    QObject* FDM = nullptr;
    strings::StringList* FDataSets = nullptr;
    calc::HttpRequest* FRequest = nullptr;
    QObject* FResponse = nullptr;
    std::vector<std::unique_ptr<TStIdentRec>> eIdentList;
    std::vector<var::Variant> eStack;
    // Scanner state: positions into the text being evaluated.
    const QChar* FSourcePtr = nullptr;
    const QChar* FSourceEnd = nullptr;
    const QChar* FTokenStart = nullptr;
    qsizetype FTokenLength = 0;
    QString FTokenString; // string literals, quotes undoubled
    bool FNumberHasDot = false;
    TExprToken FToken = tcEnd;
    TExprToken FPrevToken = tcEnd;
    int FDepth = 0;  // operands open inside one another (Factor)
    QString FError;
    var::Variant FValue;

    ComponentLookup FComponentLookup;
    const calc::CodePageQuery* FCodePage;
    // Open-addressed hash of the upper-cased names: slot -> table index.
    std::vector<int> FHashSlots;
};
