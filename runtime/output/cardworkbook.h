#pragma once
// The workbook of a spreadsheet card: made with the document's print
// settings when the card starts, saved when it ends (also when a statement
// raised: what the card wrote is kept).
#include <QString>

#include <memory>

class TWap;
namespace sheet {
class Workbook;
}

// WorkBooks.Add and the card's set-up (TWap::SetUpSheet): one sheet
// "Sheet1", active. A range text or value the spreadsheet refuses raises
// sheet::AutomationError.
std::unique_ptr<sheet::Workbook> NewCardWorkbook(const TWap& wap);

// Saves the workbook into the document's folder (OutputFolderOf) as the
// card's id made a plain file name, ".xlsx", a counter when that file
// exists; answers the path. `note` gets the log line when the folder fell
// back. A failed save raises ERuntimeError "Excel error: " and the reason.
QString SaveCardWorkbook(const sheet::Workbook& book, const QString& documentFileName, const QString& cardId,
                         QString* note);
