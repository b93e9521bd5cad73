// The run of one card: its run state reset, its device and print attributes
// read, its output produced on the device.
#include "platform/rtl/strutils.h"
#include "runtime/document/mywap.h"
#include "runtime/document/scopeguard.h"

#include <QStringList>
#include <QWidget>

#include <optional>
#include <utility>

namespace {

constexpr TColor kSilver = 0xC0C0C0;

// "skip;LM;TM;RM;BM;HM;FM": the list ends at its last value, fields without
// a value keep what they held.
void readMargins(TWap* wap, const QString& text) {
    double* fields[] = {&wap->LM, &wap->TM, &wap->RM, &wap->BM, &wap->HM, &wap->FM};
    const QStringList parts = text.split(u';');
    for (qsizetype i = 1; i < parts.size() && i <= 6; ++i)
        *fields[i - 1] = rtl::StrToInt(parts[i]);
}

} // namespace

bool TCard::Run(strings::StringList* Params) {
    // A card whose window is up, or being built, keeps it: a second run (a
    // timer, a go to the card itself) would reset the tables, lists and
    // datasets it works on, and take the window from under its build.
    if (FBuilding || (NEO && NEO->isVisible())) {
        FWap->msg(FName + QStringLiteral(" is already open"));
        return false;
    }
    // The run writes its own tables: those open where it was called from
    // (a card run from a cell) and the table fields come back when it ends,
    // and a table it leaves open goes with it.
    std::vector<TWap::TOpenTable> callerTables = std::exchange(FWap->OpenTables, {});
    const TWap::TTableState callerTable = FWap->TableState();
    Finally tables([&] {
        FWap->OpenTables = std::move(callerTables);
        FWap->SetTableState(callerTable);
    });
    FEventNames.clear();
    FFunNames.clear();
    FList.clear();
    // A card run twice in one run shows its HTML buttons once.
    BtnStr.clear();
    // The run reads a copy of its own: the caller's list goes when the call
    // returns, and a window of the card may read it later. A run nested in
    // another run of this card gives the outer run its list back.
    std::optional<strings::StringList> outerParams;
    if (FRunDepth > 0)
        outerParams = std::move(FParams);
    FParams = Params ? *Params : strings::StringList();
    ++FRunDepth;
    Finally params([&] {
        --FRunDepth;
        if (outerParams)
            FParams = std::move(*outerParams);
    });
    SrcPos = FWap->DataSources.count();
    LnkPos = FWap->DataSets.count();
    LupPos = FWap->Lup.count();
    Enable = true;
    IsExit = false;
    // A break outside every loop stops the card for this run only.
    BrkAry[0] = false;
    FDevice = QStringLiteral("WAP");
    FDeviceText = FDevice;
    FWap->myEncoding = QStringLiteral("ANSI");
    // A text-file card run from inside another gives the other its
    // direction back when it ends.
    const QString outerIO = FWap->IO;
    TPrintJob job;
    frmWidth = 0;
    frmHeight = 0;

    ReadAttributes(MyTag, 0, [&](std::string_view a, QString v) {
        if (a == "type" || a == "device") {
            FDevice = rtl::AnsiUpperCase(v);
            FDeviceText = v;
            if (FDevice == u"MDI") {
                FDevice = QStringLiteral("WAP");
                FMyStyle = QStringLiteral("MDI");
            }
        } else if (a == "io") {
            FWap->IO = std::move(v);
        } else if (a == "orientation") {
            FWap->Orientation = std::move(v);
        } else if (a == "width") {
            frmWidth = rtl::StrToInt(v);
        } else if (a == "height") {
            frmHeight = rtl::StrToInt(v);
        } else if (a == "encoding") {
            FWap->myEncoding = std::move(v);
        } else if (a == "copies") {
            job.Copies = rtl::StrToInt(v);
        } else if (a == "range") {
            FWap->Range = std::move(v);
        } else if (a == "fontname") {
            FWap->FontName = std::move(v);
        } else if (a == "fontsize") {
            FWap->FontSize = rtl::StrToInt(v);
        } else if (a == "rowheight") {
            FWap->RowHeight = rtl::StrToInt(v);
        } else if (a == "zoom") {
            FWap->Zoom = rtl::StrToInt(v);
        } else if (a == "margin") {
            readMargins(FWap, v);
        } else if (a == "printer") {
            job.Printer = std::move(v);
        }
    });

    bool result = false;
    // A modal card's datasets go when it ends, also when a statement raised.
    Finally closeTables([this] {
        if (FMyStyle == u"SDI")
            CloseTables();
    });
    if (FDevice == u"WAP") {
        if (FWap->FPlaform == TPlaform::Cli) {
            FReadOnlyColor = kSilver;
            if (ParseForm(MyTag)) {
                result = true;
                DoEvent(QStringLiteral("do"));
            }
        }
    } else if (FDevice == u"SUB") {
        ParseBlock(MyTag);
    } else if (FDevice == u"PRV" || FDevice == u"PRN" || FDevice == u"XLS") {
        RunFramed(job);
    } else {
        RunTextFile(outerIO);
    }
    return result;
}
