/*
 * Keeps the fixed list of game types and the default maps for their tags. An index from 0 up to
 * the count gives a title and a tag; the tag, not the index, selects the maps in defaultMapArray.
 */
#include "maps/GameTypes.h"

#include <array>

namespace {

struct GameTypeItem {
    const char* title;
    int tag;
};

// Tags run one ahead of indexes: index 3 is "Objective" with tag 4, so an index passed as a tag
// picks the wrong maps.
constexpr std::array<GameTypeItem, 6> gameTypeItems{{
    {"Free-For-All", 1},
    {"Team Match", 2},
    {"Round-Based Match", 3},
    {"Objective", 4},
    {"Tug of War", 5},
    {"Liberation", 6},
}};

bool validIndex(int index) {
    return index >= 0 && index < static_cast<int>(gameTypeItems.size());
}

} // namespace

int gameTypeCount() {
    return static_cast<int>(gameTypeItems.size());
}

// A bad index gives 0, a tag no entry has and for which defaultMapArray returns an empty list.
int gameTypeTag(int index) {
    return validIndex(index) ? gameTypeItems[static_cast<size_t>(index)].tag : 0;
}

QString gameTypeTitle(int index) {
    return validIndex(index) ? QString::fromLatin1(gameTypeItems[static_cast<size_t>(index)].title)
                             : QString();
}

QStringList defaultMapArray(int tag, bool availableList) {
    switch (tag) {
    case 1:
    case 2:
    case 3: {
        QStringList maps{
            QStringLiteral("dm/MP_Bahnhof_DM"),    QStringLiteral("dm/MP_Bazaar_DM"),
            QStringLiteral("dm/MP_Brest_DM"),      QStringLiteral("dm/MP_Holland_DM"),
            QStringLiteral("dm/MP_Stadt_DM"),      QStringLiteral("dm/MP_Gewitter_DM"),
            QStringLiteral("dm/MP_Unterseite_DM"), QStringLiteral("dm/MP_Verschneit_DM"),
            QStringLiteral("dm/MP_Malta_DM"),
        };
        // Only tags 1 to 3 heed availableList: their 9 maps become 16, with dm/mohdm1 to dm/mohdm7
        // at the end.
        if (availableList) {
            for (int i = 1; i <= 7; ++i)
                maps.append(QStringLiteral("dm/mohdm%1").arg(i));
        }
        return maps;
    }
    case 4:
        return {QStringLiteral("obj/obj_team1"), QStringLiteral("obj/obj_team2"),
                QStringLiteral("obj/obj_team3"), QStringLiteral("obj/obj_team4")};
    case 5:
        return {QStringLiteral("obj/mp_ardennes_tow"), QStringLiteral("obj/mp_berlin_tow"),
                QStringLiteral("obj/mp_druckkammern_tow"), QStringLiteral("obj/mp_flughafen_tow")};
    // Tag 6 lands here like an unknown tag, so an empty list does not prove the tag invalid.
    default:
        return {};
    }
}
