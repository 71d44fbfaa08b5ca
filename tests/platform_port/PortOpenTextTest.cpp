/*
 * Checks the text form in which ports are described: layers separated by slashes, each with a
 * name, an argument after a colon and options after commas. The tests parse well-formed and broken
 * texts, quote values and read them back through the parser, and mask the password in a text.
 */
#include "platform/port/PortOpenText.h"

#include <gtest/gtest.h>

TEST(PortOpenText, ParsesTheLayersTheProgramComposes)
{
    struct TCase {
        QString text;
        QStringList names;
        QStringList arguments;
        // The options are joined in the order in which the parser returns them, so a changed order
        // fails as well.
        QString lastOptions;  // key=value;... of the last layer
    };
    // The layers come back from left to right, and one without a colon has an empty argument. A
    // leading slash adds no empty layer, and inside quotes slash and comma belong to the value, as
    // in 'p/w,x'.
    const TCase cases[] = {
        {"ASYNC/COM:3", {"ASYNC", "COM"}, {"", "3"}, ""},
        {"ASYNC/COM:1,SPEED=9600,FLOW=NONE", {"ASYNC", "COM"}, {"", "1"}, "SPEED=9600;FLOW=NONE"},
        {"TRACE:V3KTrace1.LOG/ASYNC/COM:1", {"TRACE", "ASYNC", "COM"}, {"V3KTrace1.LOG", "", "1"}, ""},
        {"X.75/CAPI:*,OTIMEOUT=1000", {"X.75", "CAPI"}, {"", "*"}, "OTIMEOUT=1000"},
        {"TAPI:*,DEVICENAME='My Modem',DIRECTADDRESS=ON", {"TAPI"}, {"*"}, "DEVICENAME=My Modem;DIRECTADDRESS=ON"},
        {"/ATMODEM:0123,INIT=ATZ,LINE=PBX,DIALPREFIX=0", {"ATMODEM"}, {"0123"}, "INIT=ATZ;LINE=PBX;DIALPREFIX=0"},
        {"TCP:80/RAS,PHONENO='0815',IPADDRESS='10.0.0.1',USER='u',PASSWD='p/w,x'",
         {"TCP", "RAS"}, {"80", ""}, "PHONENO=0815;IPADDRESS=10.0.0.1;USER=u;PASSWD=p/w,x"},
        {"TCP:4001,HOST=localhost", {"TCP"}, {"4001"}, "HOST=localhost"},
    };
    for (const TCase& c : cases) {
        QString error;
        const auto layers = ParsePortOpenText(c.text, &error);
        ASSERT_TRUE(layers) << c.text.toStdString() << ": " << error.toStdString();
        QStringList names, arguments, options;
        for (const TPortLayer& layer : *layers) {
            names << layer.Name;
            arguments << layer.Argument;
        }
        for (const auto& [k, v] : layers->back().Options)
            options << k + '=' + v;
        EXPECT_EQ(names, c.names) << c.text.toStdString();
        EXPECT_EQ(arguments, c.arguments) << c.text.toStdString();
        EXPECT_EQ(options.join(';'), c.lastOptions) << c.text.toStdString();
    }
}

TEST(PortOpenText, RejectsBrokenTexts)
{
    // In turn: no text, an empty layer between two slashes, an option without a value, a quote
    // that is never closed, and an option without a name.
    for (const QString text : {"", "ASYNC//COM:1", "COM:1,SPEED", "TAPI:*,DEVICENAME='open", "COM:1,=5"}) {
        QString error;
        EXPECT_FALSE(ParsePortOpenText(text, &error)) << text.toStdString();
        EXPECT_FALSE(error.isEmpty()) << text.toStdString();
    }
}

TEST(PortOpenText, QuotedValuesFromConfigurationCannotChangeTheOptions)
{
    // Each hostile value must come back as one option holding exactly that value.
    for (const QString value : {"plain", "it's", "a,SPEED=50", "x/COM:9", "'", "", "Modem ''quoted''", "=1"}) {
        const QString text = "TAPI:*,DEVICENAME=" + QuotePortValue(value) + ",DIRECTADDRESS=ON";
        const auto layers = ParsePortOpenText(text);
        ASSERT_TRUE(layers) << text.toStdString();
        ASSERT_EQ(layers->size(), 1u) << text.toStdString();
        const TPortLayer& layer = layers->front();
        // If the quoting let "a,SPEED=50" through as it stands, SPEED would be a third option
        // here.
        ASSERT_EQ(layer.Options.size(), 2) << text.toStdString();
        EXPECT_EQ(layer.Option("DEVICENAME"), value);
        EXPECT_EQ(layer.Option("DIRECTADDRESS"), "ON");
    }
    EXPECT_EQ(QuotePortValue("ATZ^M~"), "ATZ^M~");  // the modem strings keep their well-known form
}

TEST(PortOpenText, ParameterTextsAndMasking)
{
    const auto pairs = ParsePortParameterText("FRAME=8N1,SPEED=9600");
    ASSERT_TRUE(pairs);
    ASSERT_EQ(pairs->size(), 2);
    EXPECT_EQ(pairs->at(0), qMakePair(QString("FRAME"), QString("8N1")));
    EXPECT_EQ(pairs->at(1), qMakePair(QString("SPEED"), QString("9600")));
    // A parameter without "=" makes the whole text invalid.
    EXPECT_FALSE(ParsePortParameterText("DTR"));

    // The mask replaces the quoted value up to its closing quote. The comma and the slash inside
    // the password do not end it early, and the option after it stays readable.
    EXPECT_EQ(MaskPortOpenText("TCP:80/RAS,USER='u',PASSWD='se,cr/et',IPADDRESS='1.2.3.4'"),
              "TCP:80/RAS,USER='u',PASSWD=***,IPADDRESS='1.2.3.4'");
}
