// The application object: program name, and the last line of defence against
// errors that escape an event handler (shown in a message box; the program
// carries on).
#pragma once
#include <QApplication>

namespace k7 {

class tApplication : public QApplication {
    Q_OBJECT
public:
    tApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The show file named on the command line, or empty.
QString CommandLineShowPath(const QStringList& arguments);

} // namespace k7
