/*
 * Lets a test answer the folder chooser from inside the event loop. The public functions only
 * start a timer and return, so they are called before the chooser opens; when it is visible and
 * has no result yet, the stored step runs once.
 */
#include "ChooserAnswers.h"

#include "settings/SelectDir.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace {

// Runs step once the chooser is visible and waiting, polling the event loop.
void WhenChooserShows(std::function<void(SelectDir*)> step)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        SelectDir* dialog = TheSelectDir();
        if (!dialog->isVisible() || ChooserResult() != 0)
            return;
        // The step may let events run, so the timer stops first to keep the answer from being
        // given twice. deleteLater is needed because this function belongs to the timer that is
        // calling it.
        timer->stop();
        timer->deleteLater();
        step(dialog);
    });
    timer->start();
}

} // namespace

void AnswerChooserLater(const QString& text, bool cancelWhenRefused)
{
    WhenChooserShows([text, cancelWhenRefused](SelectDir* dialog) {
        dialog->Text1()->setText(text);
        dialog->Command1()->click();
        if (cancelWhenRefused && dialog->isVisible() && ChooserResult() == 0)
            dialog->Command2()->click();
    });
}

void CancelChooserLater()
{
    WhenChooserShows([](SelectDir* dialog) { dialog->Command2()->click(); });
}

void CloseChooserLater()
{
    WhenChooserShows([](SelectDir* dialog) { dialog->close(); });
}
