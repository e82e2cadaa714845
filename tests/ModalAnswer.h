#pragma once
// Answers the next modal box of type T from inside its own loop: polls for
// it, hands it to Answer, and closes it after a timeout so a missing box
// fails the test instead of hanging it.

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QMessageBox>
#include <functional>
#include <memory>
#include <string>
#include <vector>

template <class T>
void AnswerNextModal(std::function<void(T*)> Answer, bool* Seen = nullptr, int TimeoutMs = 5000) {
  auto* Timer = new QTimer;
  auto Elapsed = std::make_shared<int>(0);
  QObject::connect(Timer, &QTimer::timeout, [=] {
    *Elapsed += 10;
    if (auto* Box = qobject_cast<T*>(QApplication::activeModalWidget())) {
      Timer->stop();
      Timer->deleteLater();
      if (Seen) *Seen = true;
      Answer(Box);
    } else if (*Elapsed > TimeoutMs) {
      Timer->stop();
      Timer->deleteLater();
      if (auto* Other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) Other->reject();
    }
  });
  Timer->start(10);
}

// Collects the texts of the message boxes shown while Action runs,
// answering each with its default.
inline std::vector<std::string> MessagesDuring(const std::function<void()>& Action) {
  std::vector<std::string> Texts;
  QTimer Poll;
  QObject::connect(&Poll, &QTimer::timeout, [&] {
    if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      Texts.push_back(Box->text().toStdString());
      Box->accept();
    }
  });
  Poll.start(5);
  Action();
  return Texts;
}
