/*
 * Gives each type of value its text forms and its preference calls, on top of the common flow in
 * TValueAction. Values come in as switch text through ApplyText or as script arguments through
 * FromScript, and go on to SetValue, which records a macro line made by MacroArguments and then
 * applies the value. Loading and saving use ReadValue and WriteValue instead and record nothing.
 * For a recorded line to replay, the declaration, MacroArguments and FromScript of a class must
 * agree on the number and order of arguments.
 */
#include "framework/valueactions.h"

#include "framework/actiontext.h"
#include "text/floattext.h"

namespace kalvio {

namespace {

// For a script name Volume and an integer this gives "procedure Volume(const aInteger:integer);".
// The three texts are filled in by one call, so a percent sign inside one of them is not taken as
// a placeholder.
QString Declaration(const QString& script, const QString& variables, const QString& type)
{
    return QStringLiteral("procedure %1(const %2:%3);").arg(script, variables, type);
}

// For the switch vu and the name aInteger this gives "/vu=aInteger".
QString ValueSwitch(const QString& name, const QString& variables)
{
    return QStringLiteral("/%1=%2").arg(name, variables);
}

// The words are fixed, not translated, because they go into macro lines.
QString BoolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

} // namespace

// ---- text ------------------------------------------------------------------------------------

QString TWidestringAction::GetScriptDeclaration()
{
    // The switch syntax below passes the same default name, so here it does not matter which of
    // the two is asked first.
    return Declaration(ScriptName(), VariablesOr(QStringLiteral("aWidestring")), QStringLiteral("widestring"));
}
QString TWidestringAction::GetSwitchSyntax()
{
    return ValueSwitch(Switch(), VariablesOr(QStringLiteral("aWidestring")));
}
void TWidestringAction::ApplyText(const QString& text) { SetValue(text); }
QString TWidestringAction::MacroArguments(const QString& value) const
{
    // The text is joined on, not passed through arg, so percent signs in it stay as they are.
    return QLatin1Char('(') + ScriptQuoted(value) + QStringLiteral(");");
}
QString TWidestringAction::ReadValue(TBrezacPreferences& prefs, const QString& name, const QString& def)
{
    return prefs.ReadString(name, def);
}
bool TWidestringAction::WriteValue(TBrezacPreferences& prefs, const QString& name, const QString& value)
{
    return prefs.WriteString(name, value);
}
// A missing argument gives an empty text, since value(0) returns an invalid variant instead of
// failing.
QString TWidestringAction::FromScript(const QVariantList& arguments) const { return arguments.value(0).toString(); }

// ---- integer ---------------------------------------------------------------------------------

QString TIntegerAction::GetScriptDeclaration()
{
    return Declaration(ScriptName(), VariablesOr(QStringLiteral("aInteger")), QStringLiteral("integer"));
}
QString TIntegerAction::GetSwitchSyntax() { return ValueSwitch(Switch(), VariablesOr(QStringLiteral("aInteger"))); }
// Text that is no number is not dropped: -1 is recorded and applied like any other value, and it
// is up to the apply hook to clamp or refuse it.
void TIntegerAction::ApplyText(const QString& text) { SetValue(SwitchInteger(text)); }
QString TIntegerAction::MacroArguments(const int& value) const { return QStringLiteral("(%1);").arg(value); }
int TIntegerAction::ReadValue(TBrezacPreferences& prefs, const QString& name, const int& def)
{
    return prefs.ReadInteger(name, def);
}
bool TIntegerAction::WriteValue(TBrezacPreferences& prefs, const QString& name, const int& value)
{
    return prefs.WriteInteger(name, value);
}
// A missing or unreadable argument gives 0 here, not the -1 that a switch gives.
int TIntegerAction::FromScript(const QVariantList& arguments) const { return arguments.value(0).toInt(); }

// ---- float -----------------------------------------------------------------------------------

QString TDoubleAction::GetScriptDeclaration()
{
    return Declaration(ScriptName(), VariablesOr(QStringLiteral("aDouble")), QStringLiteral("Double"));
}
QString TDoubleAction::GetSwitchSyntax() { return ValueSwitch(Switch(), VariablesOr(QStringLiteral("aDouble"))); }
void TDoubleAction::ApplyText(const QString& text) { SetValue(SwitchDouble(text)); }
QString TDoubleAction::MacroArguments(const double& value) const
{
    // The point also keeps the argument whole: 2.5 gives "(2.5);", whereas a decimal comma would
    // read as two arguments.
    return QLatin1Char('(') + FloatToText(value, QLatin1Char('.')) + QStringLiteral(");");
}
double TDoubleAction::ReadValue(TBrezacPreferences& prefs, const QString& name, const double& def)
{
    return prefs.ReadFloat(name, def);
}
bool TDoubleAction::WriteValue(TBrezacPreferences& prefs, const QString& name, const double& value)
{
    return prefs.WriteFloat(name, value);
}
double TDoubleAction::FromScript(const QVariantList& arguments) const { return arguments.value(0).toDouble(); }

// ---- Boolean ---------------------------------------------------------------------------------

void TBooleanAction::SetValue(const bool& value)
{
    // An unchanged value records no macro line and calls no handler. Since SetDefaultValue also
    // fills value_, setting the default on a new action does nothing. Loading calls Apply
    // directly, so a loaded value is applied even when it is the same.
    if (value == value_) return;
    // The class name is required: a plain SetValue would call this override again without end.
    TValueAction::SetValue(value);
}
QString TBooleanAction::GetScriptDeclaration()
{
    return Declaration(ScriptName(), VariablesOr(QStringLiteral("aBoolean")), QStringLiteral("Boolean"));
}
QString TBooleanAction::GetSwitchSyntax() { return ValueSwitch(Switch(), VariablesOr(QStringLiteral("aBoolean"))); }
void TBooleanAction::ApplyText(const QString& text) { SetValue(SwitchBoolean(text)); }
QString TBooleanAction::MacroArguments(const bool& value) const
{
    return QLatin1Char('(') + BoolText(value) + QStringLiteral(");");
}
bool TBooleanAction::ReadValue(TBrezacPreferences& prefs, const QString& name, const bool& def)
{
    return prefs.ReadBool(name, def);
}
bool TBooleanAction::WriteValue(TBrezacPreferences& prefs, const QString& name, const bool& value)
{
    return prefs.WriteBool(name, value);
}
// A text argument is false when it is empty, "0" or "false" in any letter case; other text is
// true.
bool TBooleanAction::FromScript(const QVariantList& arguments) const { return arguments.value(0).toBool(); }

// ---- rectangle -------------------------------------------------------------------------------

// The declaration and the switch have different default names; whichever is asked first keeps
// its own in Variables.
QString TRectAction::GetScriptDeclaration()
{
    return Declaration(ScriptName(), VariablesOr(QStringLiteral("left,right,top,bottom")), QStringLiteral("integer"));
}
QString TRectAction::GetSwitchSyntax() { return ValueSwitch(Switch(), VariablesOr(QStringLiteral("aRect"))); }

// Scripts always pass four integers, even when Variables holds the switch's single name.
QString TRectAction::ScriptProcedure()
{
    // Must come before the test, because it can fill Variables. If Variables was empty, it now
    // holds the four default names and the declaration is used. If the switch syntax was asked
    // first, it holds "aRect", with no comma, and the four names are written out below.
    const QString declaration = GetScriptDeclaration();
    // Three commas mean four names, so four names of the owner's choice are kept.
    if (Variables().count(QLatin1Char(',')) == 3) return declaration;
    return Declaration(ScriptName(), QStringLiteral("left,right,top,bottom"), QStringLiteral("integer"));
}
void TRectAction::ApplyText(const QString& text)
{
    // Text that is no rectangle leaves the value alone, with no macro line and no handler called,
    // unlike the numeric kinds.
    if (const std::optional<TBzRect> rect = SwitchRect(text)) SetValue(*rect);
}
QString TRectAction::MacroArguments(const TBzRect& r) const
{
    // Right comes before top, as in FromScript: left 10, top 20, right 110, bottom 80 gives
    // "(10,110,20,80);".
    return QStringLiteral("(%1,%2,%3,%4);").arg(r.left).arg(r.right).arg(r.top).arg(r.bottom);
}
TBzRect TRectAction::ReadValue(TBrezacPreferences& prefs, const QString& name, const TBzRect& def)
{
    TBzRect r;
    prefs.ReadRect(name, def, r);
    return r;
}
bool TRectAction::WriteValue(TBrezacPreferences& prefs, const QString& name, const TBzRect& value)
{
    return prefs.WriteRect(name, value);
}
TBzRect TRectAction::FromScript(const QVariantList& a) const
{
    // Missing arguments become 0: with two arguments only left and right are set, and top and
    // bottom are 0.
    TBzRect r;
    r.left = a.value(0).toInt();
    r.right = a.value(1).toInt();
    r.top = a.value(2).toInt();
    r.bottom = a.value(3).toInt();
    return r;
}

// ---- text list -------------------------------------------------------------------------------

QString TWStringsAction::GetScriptDeclaration()
{
    // The parameter name is fixed, so Variables is neither read nor filled here.
    return QStringLiteral("procedure %1(ws:array of widestring);").arg(ScriptName());
}
QString TWStringsAction::GetSwitchSyntax() { return ValueSwitch(Switch(), VariablesOr(QStringLiteral("aWStrings"))); }
void TWStringsAction::ApplyText(const QString& text) { SetValue(SwitchStrings(text)); }
QString TWStringsAction::MacroArguments(const QStringList& value) const
{
    QStringList quoted;
    // Each item is quoted by itself, so a comma inside one does not split it. An empty list gives
    // "([]);".
    for (const QString& item : value) quoted << ScriptQuoted(item);
    return QStringLiteral("([") + quoted.join(QStringLiteral(", ")) + QStringLiteral("]);");
}
QStringList TWStringsAction::ReadValue(TBrezacPreferences& prefs, const QString& name, const QStringList& def)
{
    QStringList list;
    prefs.ReadStrings(name, def, list);
    return list;
}
bool TWStringsAction::WriteValue(TBrezacPreferences& prefs, const QString& name, const QStringList& value)
{
    return prefs.WriteStrings(name, value);
}
QStringList TWStringsAction::FromScript(const QVariantList& arguments) const
{
    // A single text becomes a list of one item, and a missing argument an empty list.
    return arguments.value(0).toStringList();
}

// ---- font ------------------------------------------------------------------------------------

QString TFontAction::GetScriptDeclaration()
{
    // The seven parameters stand in the order that MacroArguments writes and FromScript reads by
    // position; a change to one needs the same change in the other two.
    return QStringLiteral("procedure %1(aName:widestring;aSize:integer;aColor:TColor;isBold:Boolean;isItalic:Boolean;"
                          "isUnderline:Boolean;isStrikeOut:Boolean);")
        .arg(ScriptName());
}
QString TFontAction::GetSwitchSyntax() { return ValueSwitch(Switch(), VariablesOr(QStringLiteral("aFont"))); }
void TFontAction::ApplyText(const QString&) {}
QString TFontAction::MacroArguments(const TIncrustFont& f) const
{
    // Keeps the low 24 bits and pads them to six hexadecimal digits: 0xABC becomes "000ABC",
    // written as $000ABC in the line.
    const QString colour = QStringLiteral("%1").arg(f.color & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
    const QStringList parts = {ScriptQuoted(f.name), QString::number(f.size), QLatin1Char('$') + colour,
                               BoolText(f.bold),     BoolText(f.italic),      BoolText(f.underline),
                               BoolText(f.strikeOut)};
    return QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QStringLiteral(");");
}
TIncrustFont TFontAction::ReadValue(TBrezacPreferences& prefs, const QString& name, const TIncrustFont& def)
{
    TIncrustFont font;
    prefs.ReadFont(name, def, font);
    return font;
}
bool TFontAction::WriteValue(TBrezacPreferences& prefs, const QString& name, const TIncrustFont& value)
{
    return prefs.WriteFont(name, value);
}
// Builds a whole new font: arguments left out give an empty name, size 0, colour 0 and styles off,
// not the values of the current font.
TIncrustFont TFontAction::FromScript(const QVariantList& a) const
{
    TIncrustFont font;
    font.name = a.value(0).toString();
    font.size = a.value(1).toInt();
    // Read as 64 bits because an unsigned 32-bit colour may not fit an int. The mask then drops
    // the top byte, as in the macro line: 0xFF0000FF becomes 0x0000FF.
    font.color = uint32_t(a.value(2).toLongLong()) & 0xFFFFFF;
    font.bold = a.value(3).toBool();
    font.italic = a.value(4).toBool();
    font.underline = a.value(5).toBool();
    font.strikeOut = a.value(6).toBool();
    return font;
}

} // namespace kalvio
