// Texts built at random from the directive alphabet always go through
// preprocessing and rendering to an end, without a crash and without
// unbounded growth.
#include "RqTestSupport.h"
#include "TListeDeRequetes.h"

#include <random>

namespace {
const char* const KTokens[] = {
    "%#", "%$ref_", "%#ref_", "@#", "@$", "ifdef", "elseif", "endif", "[SET", "[OBJ", "/*DOC", "*/", "(", ")",
    ";", "=", "]", "%", " ", "a", "X1", "@", "_", "\r\n", "orderby", "%#orderby", "r0", "r1", "r2", "r3", "()",
    "IFDEF ", "%#a", "@#a=", "@$a",
};
constexpr int KTokenCount = int(sizeof(KTokens) / sizeof(KTokens[0]));

QString RandomText(std::mt19937& AGen, int AMaxTokens)
{
    std::uniform_int_distribution<int> count(0, AMaxTokens);
    std::uniform_int_distribution<int> token(0, KTokenCount - 1);
    QString text;
    for (int i = count(AGen); i > 0; --i)
        text += QString::fromLatin1(KTokens[token(AGen)]);
    return text;
}
} // namespace

using RqFuzzTest = RqFixture;

TEST_F(RqFuzzTest, RandomDirectiveTextsAlwaysFinish)
{
    std::mt19937 gen(20240611);
    std::bernoulli_distribution coin(0.5);
    for (int iteration = 0; iteration < 1000; ++iteration) {
        Provider->Requetes().Clear();
        for (int i = 0; i < 4; ++i)
            Ajoute(QStringLiteral("r%1").arg(i), RandomText(gen, 14));
        Provider->Rafraichir();
        qsizetype inputSize = 0;
        for (int i = 0; i < 4; ++i)
            inputSize += Provider->Requetes()[i].Sql.size();

        for (int i = 0; i < 4; ++i) {
            const QString id = QStringLiteral("r%1").arg(i);
            auto q = Requete(id);
            SCOPED_TRACE(Provider->Requetes()[i].Sql.toStdString());
            for (int d = 0; d < q->ParametresDefine().Count(); ++d)
                q->ParametresDefine()[d].SetValue(coin(gen));
            for (int p = 0; p < q->ParametresSpeciaux().Count(); ++p)
                q->ParametresSpeciaux()[p].SetValue(RandomText(gen, 3));
            for (int p = 0; p < Manager->ParametresSpeciaux().Count(); ++p)
                Manager->ParametresSpeciaux()[p].SetValue(RandomText(gen, 3));
            const QString rendered = q->RemplaceParams();
            EXPECT_TRUE(rendered.startsWith(QStringLiteral("/* ") + id + QStringLiteral("*/\r\n")));
            // Each reference expands at most once per path through four
            // texts, and each marker takes a value of a few tokens.
            EXPECT_LT(q->RequeteDeBase().size(), 200 * (inputSize + 1));
            EXPECT_LT(rendered.size(), 2000 * (inputSize + 1));
        }
        EXPECT_TRUE(Manager->ListeRequeteAuto().empty());
        // Bound the manager's growth between iterations.
        Manager->ParametresSpeciaux().Clear();
    }
}
