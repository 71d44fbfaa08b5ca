// The notes written on the graph: their editor, squares, dragging and deletion.

#include "graph/ui/GraphForm.h"

#include "graph/ui/GraphPaintBox.h"
#include "graph/window/NotePlacement.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <algorithm>

// The new note becomes the edited one before the editor is cleared. Clearing may fire textChanged,
// whose handler writes the editor's text into notes[editedNote] and would otherwise empty the note
// edited before.
void TGraphForm::NewNote()
{
    notes.push_back(TGraphNote{});
    editedNote = selectedNote = int(notes.size()) - 1;
    notizMemo->clear();
    ShowNoteMemo();
}

void TGraphForm::EditNote(int note)
{
    editedNote = selectedNote = note;
    notizMemo->setPlainText(notes[size_t(note)].Lines.join(QLatin1Char('\n')));
    notizMemo->moveCursor(QTextCursor::End);
    ShowNoteMemo();
}

void TGraphForm::ShowNoteMemo()
{
    FitNoteMemo();
    notizMemo->show();
    notizMemo->setFocus();
    paintBox->update();
}

void TGraphForm::FitNoteMemo()
{
    const int client =
        NoteMemoClientHeight(notizMemo->textCursor().blockNumber(), notizMemo->document()->blockCount());
    notizMemo->setGeometry(paintBox->x(), paintBox->y(), paintBox->width(), client + 2 * notizMemo->frameWidth());
}

// A note whose lines are all empty gets an empty rectangle, so it is neither painted as a square
// nor found by NoteAt.
QRect TGraphForm::NoteSquare(const TGraphNote& note) const
{
    const bool visible = std::any_of(note.Lines.begin(), note.Lines.end(),
                                     [](const QString& line) { return !line.isEmpty(); });
    if (!visible)
        return {};
    return QRect(ClampNotePanel(ToDevice(note.Anchor), {5, 5}, paintBox->size()), QSize(5, 5));
}

int TGraphForm::NoteAt(QPoint device) const
{
    // Runs from the last note back, as later squares are painted over earlier ones. The hit area
    // is two pixels wider on each side: a square covering x 10 to 14 is hit from 8 to 16.
    for (int i = int(notes.size()) - 1; i >= 0; --i) {
        const QRect square = NoteSquare(notes[size_t(i)]);
        if (!square.isEmpty() && square.adjusted(-2, -2, 2, 2).contains(device))
            return i;
    }
    return -1;
}

void TGraphForm::EndNoteEdit()
{
    // The note keeps the place its square was shown at when its anchor lay outside the paint box.
    if (editedNote >= 0) {
        TGraphNote& note = notes[size_t(editedNote)];
        const QRect square = NoteSquare(note);
        if (!square.isEmpty() && square.topLeft() != ToDevice(note.Anchor))
            note.Anchor = ToLogical(square.topLeft());
    }
    notizMemo->hide();
    editedNote = -1;
    paintBox->update();
}

bool TGraphForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == notizMemo && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        EndNoteEdit();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The edit has to end while editedNote still fits the vector; after the erase the index could mean
// another note or none. Later notes move down one place, so the drag is dropped and the selection
// goes to the first note, or to -1 when none is left.
void TGraphForm::DeleteSelectedNote()
{
    if (notizMemo->isVisible())
        EndNoteEdit();
    notes.erase(notes.begin() + selectedNote);
    draggedNote = -1;
    selectedNote = notes.empty() ? -1 : 0;
    paintBox->update();
}
