/*
 * Fills one config for the toolbar choice window and registers it by ProgID, over the table that
 * seedToolBar fills.
 */
#include "choicesettings.h"

// The toolbar settings: which buttons the main window's command bar shows.
void registerPlumeToolBar()
{
    ChoiceSettingsConfig c;
    c.formName = QStringLiteral("FrmBaseInfoToolBar");
    c.caption = QStringLiteral("工具栏设置");
    c.table = QStringLiteral("TSDZ_ToolBar");
    c.leftHeading = QStringLiteral("可用按钮：");
    c.rightHeading = QStringLiteral("工具栏按钮：");
    // Equals the number of rows seedToolBar inserts with Tag 1; keep the two in step.
    c.mostChosen = 7;
    c.saysSetToolbar = true;
    c.cancelName = QStringLiteral("cmdCancel");
    c.widthTwips = 5460;
    c.heightTwips = 3600;
    registerChoiceSettings(QStringLiteral("PlumeBaseInfoToolBar.clsBaseInfoToolBar"), c);
}
