/*
 * Loads a text view from a body file, a raw message file, a fixed notice or nothing, and remembers
 * what it loaded. Each route applies the reading font, replaces the text through ReplaceText, then
 * sets m_currentFile and m_locked. At most one of the two is in force: a path is kept only with
 * the lock flag off, and the notice clears the path. Refresh picks its route from that pair. A
 * file that can't be opened or fully read ends in ShowEmpty, which forgets the path.
 */
#include "maildoc/display/CRichEditBodyDisplay.h"

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/display/ReadFont.h"
#include "suite/CStringTable.h"
#include "suite/KeyboardContextMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextCursor>

CRichEditBodyDisplay::CRichEditBodyDisplay(QObject* commandWnd, QWidget* parent)
    : QPlainTextEdit(parent), CBodyDisplay(commandWnd),
      m_settings([]() -> const CMail* { return GetMailProfile(); })
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Text selection by mouse and keyboard, and Tab moves on instead of typing into the body.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setTabChangesFocus(true);
    SetReadFont();
    InstallKeyboardContextMenu(this, [this] {
        // At the caret while it is in sight, else in the middle of the text.
        const QRect caret = cursorRect();
        // cursorRect() and this rectangle are both in viewport coordinates, so they compare
        // directly; mapTo then adds the frame's offset within the widget.
        const QRect shown = viewport()->rect();
        return viewport()->mapTo(this, shown.contains(caret.center()) ? caret.center() : shown.center());
    });
}

void CRichEditBodyDisplay::SetReadFont()
{
    // Calling an empty std::function throws, so a source that was reset gives a null profile
    // instead.
    setFont(MakeReadPlaintextFont(m_settings ? m_settings() : nullptr));
}

void CRichEditBodyDisplay::ReplaceText(const QString& text)
{
    setPlainText(text);
    moveCursor(QTextCursor::Start);
}

void CRichEditBodyDisplay::ShowFile(QString path)
{
    SetReadFont();
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        ShowEmpty();
        return;
    }
    QByteArray bytes = f.readAll();
    // readAll returns the bytes it got before an error, so without this test a cut-off body would
    // pass for a whole one. An empty file is no error and keeps its path.
    if (f.error() != QFileDevice::NoError) {
        ShowEmpty();
        return;
    }
    QString text = QString::fromUtf8(bytes);
    text.replace(QChar(0), QChar::ReplacementCharacter);
    ReplaceText(text);
    m_currentFile = path;
    m_locked = false;
}

namespace {
// For example, a lone byte E9 is not valid UTF-8. Declared as iso-8859-1 it decodes to é by the
// label; declared as utf-8 the second decoding fails too, and Latin-1 gives é.
QString RawMessageText(const QByteArray& raw)
{
    {
        // Stateless makes a sequence cut off at the end count as an error; otherwise the decoder
        // would hold it back for a next chunk.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(raw);
        if (!utf8.hasError())
            return text;
    }
    static const QRegularExpression declared(QStringLiteral("charset\\s*=\\s*\"?([A-Za-z0-9._:+-]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    // Latin-1 maps each byte to one character, so the ASCII pattern can be searched for before the
    // real charset is known.
    const QRegularExpressionMatch m = declared.match(QString::fromLatin1(raw));
    if (m.hasMatch()) {
        QStringDecoder decoder(m.captured(1).toLatin1().constData(), QStringDecoder::Flag::Stateless);
        // A charset name that Qt has no converter for gives an invalid decoder, and the text falls
        // through to Latin-1.
        if (decoder.isValid()) {
            QString text = decoder.decode(raw);
            // A lying label (UTF-8 said of 8-bit text) must not turn bytes into U+FFFD after all.
            if (!decoder.hasError())
                return text;
        }
    }
    return QString::fromLatin1(raw);
}
} // namespace

void CRichEditBodyDisplay::ShowRawFile(const QString& path)
{
    SetReadFont();
    QFile f(path);
    const QByteArray bytes = !path.isEmpty() && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    // Empty bytes stand for an empty path, a failed open and an empty file alike; error() adds the
    // read that broke off partway.
    if (bytes.isEmpty() || f.error() != QFileDevice::NoError) {
        ShowEmpty();
        return;
    }
    QString text = RawMessageText(bytes);
    text.replace(QChar(0), QChar::ReplacementCharacter);
    ReplaceText(text);
    m_currentFile = path;
    m_locked = false;
}

void CRichEditBodyDisplay::ShowLockedNotice()
{
    SetReadFont();
    ReplaceText(CStringTable::Load(7690));
    m_currentFile.clear();
    m_locked = true;
}

void CRichEditBodyDisplay::ShowEmpty()
{
    SetReadFont();
    ReplaceText(QString());
    m_currentFile.clear();
    m_locked = false;
}

void CRichEditBodyDisplay::Refresh()
{
    // Whichever branch runs, the text is set anew, so the selection is lost and the caret returns
    // to the start.
    if (!m_currentFile.isEmpty())
        ShowFile(m_currentFile);
    else if (m_locked)
        ShowLockedNotice();
    else
        ShowEmpty();
}

void CRichEditBodyDisplay::FocusDisplay()
{
    setFocus(Qt::OtherFocusReason);
}

bool CRichEditBodyDisplay::HasFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    // Focus may sit on a child widget, so descendants count as well.
    return focus && (focus == this || isAncestorOf(focus));
}

bool CRichEditBodyDisplay::CanCopy() const
{
    return textCursor().hasSelection();
}

void CRichEditBodyDisplay::Copy()
{
    if (CanCopy())
        copy();
}

void CRichEditBodyDisplay::SelectAll()
{
    selectAll();
}

void CRichEditBodyDisplay::contextMenuEvent(QContextMenuEvent* e)
{
    // The base handler is not called, so Qt's built-in edit menu doesn't appear as well.
    TrackContextMenu(this, e->globalPos());
    e->accept();
}

void CRichEditBodyDisplay::mousePressEvent(QMouseEvent* e)
{
    // Qt delivers the context menu event separately, so swallowing the press doesn't lose the
    // menu.
    if (e->button() == Qt::RightButton) {
        e->accept();
        return;
    }
    QPlainTextEdit::mousePressEvent(e);
}
