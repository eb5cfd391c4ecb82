// The application object: program name, and the last line of defence against
// errors that escape an event handler (shown in a message box; the program
// carries on).
#pragma once
#include <QApplication>

namespace k7 {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The show file named on the command line, or empty.
QString CommandLineShowPath(const QStringList& arguments);

} // namespace k7
