<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:svg="http://www.w3.org/2000/svg">

  <xsl:template match="/">
    <svg:svg xml:lang="en"><svg:use xlink:href="#a"/></svg:svg>
  </xsl:template>
  <données_clé é.x="1" a:="2" :b="3"/>
  <ns:élément/>
</xsl:stylesheet>
