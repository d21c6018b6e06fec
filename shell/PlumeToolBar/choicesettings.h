#pragma once
// The window template of the two choice settings (toolbar buttons and default
// start programs): candidates on the left, chosen entries on the right, Add
// and Remove between them, and OK writing the order and the choice back into
// the settings table in one transaction.

#include "core/PlumeMemory/componentform.h"

#include <QString>

class ButtonCore;
class QFrame;
class QLabel;
class QListWidget;

struct ChoiceSettingsConfig
{
    QString formName;       // objectName of the form
    QString caption;
    QString table;          // TSDZ_ToolBar or TSDZ_SetActive
    QString leftHeading;
    QString rightHeading;
    int mostChosen = 0;
    bool saysSetToolbar = false;
    QString cancelName;     // cmdCancel or CmdCancel
    int widthTwips = 0;
    int heightTwips = 0;
    int topTwips = -1;      // -1: centred vertically
    bool startFirst = false; // says Start first in its load (else as its last step)
};

class FrmChoiceSettings : public ComponentForm
{
    Q_OBJECT
public:
    explicit FrmChoiceSettings(const ChoiceSettingsConfig &config);

    // Colours, size, lists, Start; then shown.
    void start() override;

    QListWidget *List1() const { return m_list1; }
    QListWidget *List2() const { return m_list2; }
    ButtonCore *cmdIn() const { return m_cmdIn; }
    ButtonCore *cmdOut() const { return m_cmdOut; }
    ButtonCore *cmdOK() const { return m_cmdOK; }
    ButtonCore *cmdCancel() const { return m_cmdCancel; }

    void Add();
    void Remove();
    // Writes the choice; false (after a message) when it could not be saved.
    bool Save();

private:
    void LoadChoiceLists();

    ChoiceSettingsConfig m_config;
    QFrame *m_frame = nullptr;
    QLabel *m_label1 = nullptr;
    QLabel *m_label2 = nullptr;
    QListWidget *m_list1 = nullptr;
    QListWidget *m_list2 = nullptr;
    ButtonCore *m_cmdIn = nullptr;
    ButtonCore *m_cmdOut = nullptr;
    ButtonCore *m_cmdOK = nullptr;
    ButtonCore *m_cmdCancel = nullptr;
};

// Registers a settings window of this configuration under the ProgID.
void registerChoiceSettings(const QString &progId, const ChoiceSettingsConfig &config);
