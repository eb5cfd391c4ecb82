// The Connections dialog: the devices the link has open, from which the user
// picks one to connect to, sync from or send files to. Devices that did not
// complete the handshake are shown greyed with the reason and cannot be picked.
#pragma once
#include <QDialog>
#include <optional>
#include <vector>

#include "link/MessageRouting.h"

class QLabel;
class QTableWidget;

namespace k7 {

class ConnectionsForm : public QDialog {
    Q_OBJECT
public:
    explicit ConnectionsForm(QWidget* parent = nullptr);

    // `ListConnections` (purpose): keeps the selected connection if it is still
    // listed, sets the description and lists the open records, one per row.
    void ListConnections(const QString& purpose, const std::vector<ConnectionRow>& rows);
    // Lists the same rows again (the link changed while the dialog is shown).
    void Refresh(const std::vector<ConnectionRow>& rows);
    // The connection index of the selected row, or none (blank row, no row).
    std::optional<int> SelectedConnection() const;
    // A line under the grid saying why the link is not running (empty: hidden).
    void SetProblem(const QString& text);

    QTableWidget* Grid() const { return grid_; }
    QString Purpose() const;

private:
    void Fill(const std::vector<ConnectionRow>& rows, std::optional<int> keep);

    QLabel* purpose_ = nullptr;
    QString purposeText_;
    QLabel* problem_ = nullptr;
    QTableWidget* grid_ = nullptr;
};

} // namespace k7
