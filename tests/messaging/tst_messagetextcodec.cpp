// These tests also run under ThreadSanitizer, which cannot see Qt's own thread hand-overs.
#include "../sio/tsansuppressions.h"
#include "testenvironment.h"

#include "config/configfile.h"
#include "messaging/messagetextcodec.h"
#include "session/parameterinfor.h"

#include <QTextDocument>
#include <QtTest>

namespace {

const QString kAppDir = QStringLiteral("/opt/tarnex");
const QString kServer = QStringLiteral("http://oa.example.com:8080");
const QString kBase = QStringLiteral("http://oa.example.com:8080/tarnex10/");
const QString kToken = QStringLiteral("tok-NEW");
const QString kAttachment = QStringLiteral("server/public/api/attachment/index/9?api_token=");

QString webEmoji(const QString &name)
{
    return QStringLiteral(
               R"(<i contenteditable="false"  class="emoji-picker emoji-%1" alt="%1" title=":%1:"></i>)")
        .arg(name);
}

// As the codec writes it (height first) or as the rich-text editor writes it back (width first).
QString localEmoji(const QString &name, bool widthFirst)
{
    return QString(R"(<img src="file:////opt/tarnex/emojis/%1.png" %2 />)")
        .arg(name, widthFirst ? QString(R"(width="14" height="14")")
                              : QString(R"(height="14" width="14")"));
}

// The display form of attachment 9: a link to the image around the image itself.
QString linkedImage(const QString &token, const QString &attributes)
{
    const QString url = kBase + kAttachment + token;
    return QString(R"(<a href="%1"><img src="%1"%2 /></a>)").arg(url, attributes);
}

void setServer(const QString &address, const QString &token)
{
    ConfigFile::instance()->setMainConfig(QStringLiteral("currentServerIp"), address);
    ParameterInfor::instance()->setToken(token);
}

} // namespace

class TestMessageTextCodec : public QObject
{
    Q_OBJECT

private slots:
    void init() { setServer(kServer, kToken); }

    void filterUseInformation_data();
    void filterUseInformation();
    void swapNetworkInformation_data();
    void swapNetworkInformation();
    void emoticonsSurviveTheEditor();

    void replaceRegularToToken_data();
    void replaceRegularToToken();
    void replaceTokenToRegular_data();
    void replaceTokenToRegular();
    void serverImagesSurviveTheEditor();
    void tokenIsMatchedLiterally_data();
    void tokenIsMatchedLiterally();

    void tokenOnlyForTheOwnServer_data();
    void tokenOnlyForTheOwnServer();
    void sentTextCarriesNoToken();
    void serverBase();
    void getAllImagePaths_data();
    void getAllImagePaths();
};

void TestMessageTextCodec::filterUseInformation_data()
{
    QTest::addColumn<QString>("infors");
    QTest::addColumn<int>("types");
    QTest::addColumn<QString>("expected");

    QTest::newRow("emoticon in text") << "<p>hi " + webEmoji("smile") + " there</p>" << 1
                                      << "<p>hi " + localEmoji("smile", false) + " there</p>";
    QTest::newRow("adjacent emoticons") << webEmoji("wink") + webEmoji("heart") << 1
                                        << localEmoji("wink", false) + localEmoji("heart", false);
    QTest::newRow("closing italics dropped") << "hello</i>world" << 1 << "helloworld";
    QTest::newRow("plain text") << "<p>no faces</p>" << 1 << "<p>no faces</p>";
    QTest::newRow("other types") << webEmoji("smile") << 2 << "";
    // An ordinary image's alt must not be taken for an emoticon's end.
    QTest::newRow("image with alt")
        << R"(<img src="a.png" alt="pic" /> text</i>)" + webEmoji("sad") << 1
        << R"(<img src="a.png" alt="pic" /> text)" + localEmoji("sad", false);
}

void TestMessageTextCodec::filterUseInformation()
{
    QFETCH(QString, infors);
    QFETCH(int, types);
    MessageTextCodec codec(kAppDir);
    QFETCH(QString, expected);
    QCOMPARE(codec.filterUseInformation(infors, types), expected);
}

void TestMessageTextCodec::swapNetworkInformation_data()
{
    QTest::addColumn<QString>("inforsa");
    QTest::addColumn<QString>("expected");

    QTest::newRow("width first") << "a " + localEmoji("smile", true) + " b"
                                 << "a " + webEmoji("smile") + " b";
    QTest::newRow("two") << localEmoji("cry", true) + localEmoji("sun", true)
                         << webEmoji("cry") + webEmoji("sun");
    QTest::newRow("height first left alone") << localEmoji("smile", false) + localEmoji("sun", true)
                                             << localEmoji("smile", false) + webEmoji("sun");
    const QString otherFile = R"(<img src="file:///home/me/pics/x.png" width="14" height="14" />)";
    QTest::newRow("other local image") << otherFile << otherFile;
    const QString remote = R"(<img src="http://h/emojis/x.png" width="14" height="14" />)";
    QTest::newRow("remote image") << remote << remote;
    QTest::newRow("marker text") << "-1-##-2- stays"
                                 << "-1-##-2- stays";
}

void TestMessageTextCodec::swapNetworkInformation()
{
    QFETCH(QString, inforsa);
    MessageTextCodec codec(kAppDir);
    QFETCH(QString, expected);
    QCOMPARE(codec.swapNetworkInformation(inforsa), expected);
}

void TestMessageTextCodec::emoticonsSurviveTheEditor()
{
    // Web markup -> local images -> the editor's own serialisation -> web markup again.
    MessageTextCodec codec(kAppDir);
    const QString web = "ok " + webEmoji("smile") + " and " + webEmoji("thumbsup");
    QTextDocument editor;
    editor.setHtml(codec.filterUseInformation(web));
    const QString back = codec.swapNetworkInformation(editor.toHtml());
    QVERIFY2(back.contains("ok " + webEmoji("smile") + " and " + webEmoji("thumbsup")),
             qPrintable(back));
    QVERIFY(!back.contains(QStringLiteral("file:///")));
}

void TestMessageTextCodec::replaceRegularToToken_data()
{
    QTest::addColumn<QString>("contents");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("image");

    const QString width300 = QString(R"( width="300")");
    QTest::newRow("plain text") << "<p>hello</p>"
                                << "<p>hello</p>" << false;
    QTest::newRow("server image") << R"(<p>a<img src="../../../)" + kAttachment + R"(OLD" /></p>)"
                                  << "<p>a" + linkedImage(kToken, width300) + "</p>" << true;
    QTest::newRow("own width kept")
        << R"(<img src="../../../)" + kAttachment + R"(OLD" width="120" />)"
        << linkedImage(kToken, R"( width="120")") << true;
    QTest::newRow("stale token in link")
        << R"(<a href="../../../server/f?api_token=OLD">file</a>)"
        << R"(<a href=")" + kBase + R"(server/f?api_token=tok-NEW">file</a>)" << false;
    QTest::newRow("absolute server path")
        << R"(<img src="/tarnex10/)" + kAttachment + R"(OLD"/>)"
        << linkedImage(kToken, width300).replace(" /></a>", "/></a>") << true;
    QTest::newRow("spaced tag, two levels up")
        << R"(<img    src="../../)" + kAttachment + R"(OLD" />)" << linkedImage(kToken, width300)
        << true;
    // The token capture stops at the attribute's quote, so later quoted text stays.
    QTest::newRow("quoted text after image")
        << R"(<img src="../../../)" + kAttachment + R"(OLD" /> say "yes" now)"
        << linkedImage(kToken, width300) + R"( say "yes" now)" << true;
    QTest::newRow("local emoticon")
        << localEmoji("smile", true) << localEmoji("smile", true) << true;
    const QString remote = R"(x <img src="http://else.where/p.png" /> y)";
    QTest::newRow("foreign image keeps its tag") << remote << remote << true;
}

void TestMessageTextCodec::replaceRegularToToken()
{
    QFETCH(QString, contents);
    QFETCH(bool, image);
    MessageTextCodec codec(kAppDir);
    // The flag reflects this call, not an earlier one.
    codec.replaceRegularToToken(localEmoji("smile", true));
    QFETCH(QString, expected);
    QCOMPARE(codec.replaceRegularToToken(contents), expected);
    QCOMPARE(codec.isContainImage(), image);
}

void TestMessageTextCodec::replaceTokenToRegular_data()
{
    QTest::addColumn<QString>("contents");
    QTest::addColumn<QString>("expected");

    QTest::newRow("absolute to relative, token out")
        << R"(<img src=")" + kBase + kAttachment + R"(tok-NEW" />)"
        << R"(<img src="../../../)" + kAttachment + R"(" />)";
    QTest::newRow("image link removed")
        << "<p>" + linkedImage(kToken, R"( width="300")") + "</p>"
        << R"(<p><img src="../../../)" + kAttachment + R"(" width="300" /></p>)";
    QTest::newRow("no server link: closing tags kept") << "<b>x</b></a>"
                                                       << "<b>x</b></a>";
    QTest::newRow("plain text") << "hello"
                                << "hello";
}

void TestMessageTextCodec::replaceTokenToRegular()
{
    QFETCH(QString, contents);
    MessageTextCodec codec(kAppDir);
    QFETCH(QString, expected);
    QCOMPARE(codec.replaceTokenToRegular(contents), expected);
}

void TestMessageTextCodec::serverImagesSurviveTheEditor()
{
    // Stored form -> display form -> the editor's serialisation -> stored form: the image
    // comes back relative, with the current token and its display width, and unlinked.
    MessageTextCodec codec(kAppDir);
    QTextDocument editor;
    editor.setHtml(codec.replaceRegularToToken(R"(see <img src="../../../)" + kAttachment +
                                               R"(OLD" /> here)"));
    const QString stored = codec.replaceTokenToRegular(editor.toHtml());
    const QString expected =
        R"(see <img src="../../../)" + kAttachment + R"(" width="300" /> here)";
    QVERIFY2(stored.contains(expected), qPrintable(stored));
    QVERIFY(!stored.contains(QStringLiteral("<a ")));
    QVERIFY(!stored.contains(kBase));
}

void TestMessageTextCodec::tokenIsMatchedLiterally_data()
{
    QTest::addColumn<QString>("token");
    QTest::newRow("quantifiers and groups") << R"(t.k+(1)\1$)";
    QTest::newRow("match-all") << ".*";
    QTest::newRow("unbalanced") << "a[b(";
}

void TestMessageTextCodec::tokenIsMatchedLiterally()
{
    QFETCH(QString, token);
    ParameterInfor::instance()->setToken(token);
    MessageTextCodec codec(kAppDir);

    const QString display =
        codec.replaceRegularToToken(R"(<img src="../../../)" + kAttachment + R"(OLD" />)");
    const QString width300 = R"( width="300")";
    QCOMPARE(display, linkedImage(token, width300));

    // Only the link with exactly this token is removed; another one stays (without a token).
    const QString other = R"(<a href=")" + kBase + R"(server/f?api_token=zz">)";
    const QString stored = codec.replaceTokenToRegular(display + "|" + other);
    const QString expected = R"(<img src="../../../)" + kAttachment +
                             R"(" width="300" />|<a href="../../../server/f?api_token=">)";
    QCOMPARE(stored, expected);
}

void TestMessageTextCodec::tokenOnlyForTheOwnServer_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("own");
    QTest::newRow("own server") << kServer + "/tarnex10/server/x?api_token=" << true;
    QTest::newRow("own, host in capitals") << "http://OA.example.com:8080/p?api_token=" << true;
    QTest::newRow("stored relative") << "../../../server/x?api_token=" << true;
    QTest::newRow("other host") << "http://else.where/p.png?api_token=" << false;
    QTest::newRow("other port") << "http://oa.example.com:9090/p?api_token=" << false;
    QTest::newRow("other scheme") << "https://oa.example.com:8080/p?api_token=" << false;
    QTest::newRow("host as user name")
        << "http://oa.example.com:8080@evil.io/p?api_token=" << false;
    QTest::newRow("look-alike host") << "http://oa.example.com.evil.io:8080/p?api_token=" << false;
    QTest::newRow("scheme-relative") << "//evil.io/p?api_token=" << false;
}

// A colleague's message may show an image of any host; only the own server gets the token,
// in the image and in the link around it.
void TestMessageTextCodec::tokenOnlyForTheOwnServer()
{
    QFETCH(QString, url);
    QFETCH(bool, own);
    MessageTextCodec codec(kAppDir);
    const QString shown = codec.replaceRegularToToken(R"(<p><img src=")" + url + R"(OLD" /></p>)");
    QCOMPARE(shown.contains(kToken), own);
    QCOMPARE(shown.contains(QStringLiteral("<a href=")), own);
    if (!own)
        QCOMPARE(shown, R"(<p><img src=")" + url + R"(OLD" /></p>)");
    // The same in a plain link, and in an attribute without quotes.
    QCOMPARE(codec.replaceRegularToToken(R"(<a href=")" + url + R"(OLD">x</a>)").contains(kToken),
             own);
    QVERIFY(!codec.replaceRegularToToken(R"(<img src=)" + url + R"(OLD" />)").contains(kToken));
}

void TestMessageTextCodec::sentTextCarriesNoToken()
{
    MessageTextCodec codec(kAppDir);
    // What the editor holds after display: the own server's links and images with the token,
    // and a pasted foreign URL that happens to carry it.
    const QString display =
        codec.replaceRegularToToken(R"(<img src="../../../)" + kAttachment + R"(OLD" /> )") +
        R"(<a href=")" + kBase + R"(server/f?api_token=tok-NEW&x=1">f</a> )" +
        R"(<a href="http://else.where/?api_token=tok-NEW">g</a> )" +
        R"(<a href="http://else.where/?api_token=theirs">h</a>)";
    QVERIFY(display.contains(kToken));
    const QString sent = codec.replaceTokenToRegular(display);
    QVERIFY2(!sent.contains(kToken), qPrintable(sent));
    QVERIFY(sent.contains(QStringLiteral(R"(<a href="../../../server/f?api_token=&x=1">)")));
    // Another site's own parameter is not ours to touch.
    QVERIFY(sent.contains(QStringLiteral("api_token=theirs")));
    // The receiver's display puts its own token back in.
    ParameterInfor::instance()->setToken(QStringLiteral("tok-READER"));
    QVERIFY(codec.replaceRegularToToken(sent).contains(QStringLiteral(R"(src=")") + kBase +
                                                       kAttachment + QStringLiteral("tok-READER")));
}

void TestMessageTextCodec::serverBase()
{
    MessageTextCodec codec(kAppDir);
    QVERIFY(codec.serverBase().isEmpty());
    QCOMPARE(codec.replaceRegularToToken("../../../a"), kBase + "a");
    // A change of server is followed: relative URLs now address the new one.
    setServer(QStringLiteral("https://other.example.com"), kToken);
    QCOMPARE(codec.replaceRegularToToken("../../../a"),
             QStringLiteral("https://other.example.com/tarnex10/a"));
    QCOMPARE(codec.replaceTokenToRegular("https://other.example.com/tarnex10/a"),
             QStringLiteral("../../../a"));
    QCOMPARE(codec.replaceTokenToRegular(kBase + "a"), kBase + "a");

    setServer(QString(), kToken);
    MessageTextCodec hostless(kAppDir);
    QCOMPARE(hostless.replaceRegularToToken("../../../a"), QStringLiteral("/tarnex10/a"));

    QCOMPARE(MessageTextCodec().applicationDirectory(), QDir::currentPath());
}

void TestMessageTextCodec::getAllImagePaths_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    QTest::newRow("server") << kServer
                            << kBase + "server/public/api/attachment/index/77?api_token=tok-NEW";
    QTest::newRow("no scheme") << "oa.example.com:8080"
                               << kBase + "server/public/api/attachment/index/77?api_token=tok-NEW";
    QTest::newRow("https") << "https://oa.example.com"
                           << "https://oa.example.com/tarnex10/server/public/api/attachment/"
                              "index/77?api_token=tok-NEW";
    QTest::newRow("empty") << ""
                           << "/tarnex10/server/public/api/attachment/index/77?api_token=tok-NEW";
}

void TestMessageTextCodec::getAllImagePaths()
{
    QFETCH(QString, address);
    setServer(address, kToken);
    MessageTextCodec codec(kAppDir);
    QFETCH(QString, expected);
    QCOMPARE(codec.getAllImagePaths(QStringLiteral("77")), expected);
    // An id from a message stays one path segment.
    QCOMPARE(codec.getAllImagePaths(QStringLiteral("../../x?y#z")),
             QString(expected).replace("/77?", "/..%2F..%2Fx%3Fy%23z?"));
    QCOMPARE(codec.getAllImagePaths(QStringLiteral("..")),
             QString(expected).replace("/77?", "/%2E%2E?"));
}

TARNEX_TEST_MAIN(TestMessageTextCodec)
#include "tst_messagetextcodec.moc"
