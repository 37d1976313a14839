#include "ToolsDataClasses.h"

namespace uDravotoolsService {

const TClassDescriptor& Tcarres2x2_dfci::ClassInfo()
{
    static const TClassDescriptor d = TClassDescriptor::Make<Tcarres2x2_dfci>(QStringLiteral("Tcarres2x2_dfci"), {
        Field(QStringLiteral("Fcoordonnees"), &Tcarres2x2_dfci::Fcoordonnees),
        Field(QStringLiteral("FcoordonneesDFCI"), &Tcarres2x2_dfci::FcoordonneesDFCI),
        Field(QStringLiteral("FDivision"), &Tcarres2x2_dfci::FDivision),
        Field(QStringLiteral("FlatEHD"), &Tcarres2x2_dfci::FlatEHD),
        Field(QStringLiteral("FlatEHG"), &Tcarres2x2_dfci::FlatEHG),
        Field(QStringLiteral("FlatEBG"), &Tcarres2x2_dfci::FlatEBG),
        Field(QStringLiteral("FlatEBD"), &Tcarres2x2_dfci::FlatEBD),
        Field(QStringLiteral("FlngEHD"), &Tcarres2x2_dfci::FlngEHD),
        Field(QStringLiteral("FlngEHG"), &Tcarres2x2_dfci::FlngEHG),
        Field(QStringLiteral("FlngEBG"), &Tcarres2x2_dfci::FlngEBG),
        Field(QStringLiteral("FlngEBD"), &Tcarres2x2_dfci::FlngEBD),
        Field(QStringLiteral("FlngCarreCentralSE"), &Tcarres2x2_dfci::FlngCarreCentralSE),
        Field(QStringLiteral("FlatCarreCentralNE"), &Tcarres2x2_dfci::FlatCarreCentralNE),
        Field(QStringLiteral("FlatCarreCentralSW"), &Tcarres2x2_dfci::FlatCarreCentralSW),
        Field(QStringLiteral("FlngCarreCentralNE"), &Tcarres2x2_dfci::FlngCarreCentralNE),
        Field(QStringLiteral("FlngCarreCentralSW"), &Tcarres2x2_dfci::FlngCarreCentralSW),
        Field(QStringLiteral("FlatCarreCentralNW"), &Tcarres2x2_dfci::FlatCarreCentralNW),
        Field(QStringLiteral("FlatCarreCentralSE"), &Tcarres2x2_dfci::FlatCarreCentralSE),
        Field(QStringLiteral("FlngCarreCentralNW"), &Tcarres2x2_dfci::FlngCarreCentralNW),
        Field(QStringLiteral("FException"), &Tcarres2x2_dfci::FException),
        Field(QStringLiteral("FlngESB"), &Tcarres2x2_dfci::FlngESB),
        Field(QStringLiteral("FlatIBG"), &Tcarres2x2_dfci::FlatIBG),
        Field(QStringLiteral("FlatIBD"), &Tcarres2x2_dfci::FlatIBD),
        Field(QStringLiteral("FlngIHG"), &Tcarres2x2_dfci::FlngIHG),
        Field(QStringLiteral("FlngIHD"), &Tcarres2x2_dfci::FlngIHD),
        Field(QStringLiteral("FlngESG"), &Tcarres2x2_dfci::FlngESG),
        Field(QStringLiteral("FlngESD"), &Tcarres2x2_dfci::FlngESD),
        Field(QStringLiteral("FlatISH"), &Tcarres2x2_dfci::FlatISH),
        Field(QStringLiteral("FlngIBG"), &Tcarres2x2_dfci::FlngIBG),
        Field(QStringLiteral("FlngIBD"), &Tcarres2x2_dfci::FlngIBD),
        Field(QStringLiteral("FlngISH"), &Tcarres2x2_dfci::FlngISH),
        Field(QStringLiteral("FlatISG"), &Tcarres2x2_dfci::FlatISG),
        Field(QStringLiteral("FlatISD"), &Tcarres2x2_dfci::FlatISD),
        Field(QStringLiteral("FlatESH"), &Tcarres2x2_dfci::FlatESH),
        Field(QStringLiteral("FlatESB"), &Tcarres2x2_dfci::FlatESB),
        Field(QStringLiteral("FlngISG"), &Tcarres2x2_dfci::FlngISG),
        Field(QStringLiteral("FlngISD"), &Tcarres2x2_dfci::FlngISD),
        Field(QStringLiteral("FlatIHG"), &Tcarres2x2_dfci::FlatIHG),
        Field(QStringLiteral("FlngESH"), &Tcarres2x2_dfci::FlngESH),
        Field(QStringLiteral("FlatIHD"), &Tcarres2x2_dfci::FlatIHD),
        Field(QStringLiteral("FlatESG"), &Tcarres2x2_dfci::FlatESG),
        Field(QStringLiteral("FlatESD"), &Tcarres2x2_dfci::FlatESD),
        Field(QStringLiteral("FlatISB"), &Tcarres2x2_dfci::FlatISB),
        Field(QStringLiteral("FlngISB"), &Tcarres2x2_dfci::FlngISB),
    });
    return d;
}

const TClassDescriptor& Tcommunes::ClassInfo()
{
    static const TClassDescriptor d = TClassDescriptor::Make<Tcommunes>(QStringLiteral("Tcommunes"), {
        Field(QStringLiteral("Fcodeinsee"), &Tcommunes::Fcodeinsee),
        Field(QStringLiteral("Fnom_commune"), &Tcommunes::Fnom_commune),
        Field(QStringLiteral("Fcode_postaux"), &Tcommunes::Fcode_postaux),
        Field(QStringLiteral("Fnumero_departement"), &Tcommunes::Fnumero_departement),
        Field(QStringLiteral("FLieuxDit"), &Tcommunes::FLieuxDit),
        Field(QStringLiteral("FDistanceLieuxDit"), &Tcommunes::FDistanceLieuxDit),
        Field(QStringLiteral("FNatureTopo"), &Tcommunes::FNatureTopo),
    });
    return d;
}

const TClassDescriptor& TContourscommunes::ClassInfo()
{
    static const TClassDescriptor d = TClassDescriptor::Make<TContourscommunes>(QStringLiteral("TContourscommunes"), {
        Field(QStringLiteral("Fcodeinsee"), &TContourscommunes::Fcodeinsee),
        Field(QStringLiteral("FContours"), &TContourscommunes::FContours),
    });
    return d;
}

} // namespace uDravotoolsService
