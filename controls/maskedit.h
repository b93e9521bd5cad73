#pragma once
// Edit masks. A platform mask is up to three fields split at ";": the body,
// the save field ("0": literals are not saved with the text; anything else,
// or none: they are) and the blank character (none or empty: "_"). The body
// maps to Qt's input mask character by character:
//   0 / 9 digit required / optional       -> 9 / 0
//   #     digit or sign, optional         -> #
//   L / l letter, A / a letter or digit   -> A / a, N / n
//   C / c any character                   -> X / x
//   > < <> case                           -> > < !
//   !     (leading blanks)                -> dropped
//   / :   the run's date and time separators, as literals
//   _     a literal blank
//   \c and every other character: the literal c (escaped where Qt reads it)
// A body with no input position is no mask.
#include <QLineEdit>
#include <QString>
#include <vector>

namespace controls {

struct EditMaskLayout {
    enum class Pos : char { Literal, Required, Optional };
    QString qtMask;                 // for QLineEdit::setInputMask; empty: no mask
    bool saveLiterals = true;
    QChar blank = u'_';
    std::vector<Pos> positions;     // one per character of the shown text
    bool masked() const { return !qtMask.isEmpty(); }
};

EditMaskLayout parseEditMask(const QString& mask);
// The Qt input mask for a platform mask, with ";" and the blank appended;
// empty for no mask.
QString editMaskToQt(const QString& mask);
// The text a masked edit writes to its field, built from the shown text by
// position: a filled input position gives its character, an unfilled one
// nothing; a literal stays when literals are saved. With no input position
// filled the text is empty.
QString editMaskFieldText(const QString& mask, const QString& shownText);
QString editMaskFieldText(const EditMaskLayout& layout, const QString& shownText);
// The first required position left unfilled while another input position is
// filled; -1 when the text may be written.
int editMaskMissingPosition(const EditMaskLayout& layout, const QString& shownText);

// A line edit under a platform mask.
class MaskEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MaskEdit(QWidget* parent = nullptr);

    QString editMask() const { return mask_; }
    // Translates only when the mask text changed.
    void setEditMask(const QString& mask);
    bool isMasked() const { return layout_.masked(); }
    const EditMaskLayout& maskLayout() const { return layout_; }
    // The text as shown, blanks and literals included.
    QString editText() const { return displayText(); }
    // The text the field receives.
    QString fieldText() const;
    // -1, or the first required position left blank.
    int missingPosition() const;

private:
    QString mask_;
    EditMaskLayout layout_;
};

} // namespace controls
