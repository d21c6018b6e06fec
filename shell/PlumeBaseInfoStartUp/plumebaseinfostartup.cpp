/*
 * Describes a two-list choice form as plain data (table, headings, limits, sizes in twips) and
 * registers it under a program id, so this settings window needs no form class of its own here.
 */
#include "shell/PlumeToolBar/choicesettings.h"

// The start-program settings: which programs start by themselves after login.
void registerPlumeBaseInfoStartUp()
{
    ChoiceSettingsConfig c;
    c.formName = QStringLiteral("FrmBaseInfoStartUp");
    c.caption = QStringLiteral("默认启动程序设置");
    c.table = QStringLiteral("TSDZ_SetActive");
    c.leftHeading = QStringLiteral("候选程序：");
    c.rightHeading = QStringLiteral("启动程序：");
    c.mostChosen = 5;
    c.saysSetToolbar = false;
    c.cancelName = QStringLiteral("CmdCancel");
    c.widthTwips = 5295;
    c.heightTwips = 3225;
    c.topTwips = 600;
    c.startFirst = true;
    registerChoiceSettings(QStringLiteral("PlumeBaseInfoStartUP.clsBaseInfoStartUp"), c);
}
