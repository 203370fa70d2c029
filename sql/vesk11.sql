-- Tables of a Vesk database: the one source of truth for the schema.
--
-- This file serves two ways and is written for both:
--  * the empty database: it is shipped as "vesk11.sql" inside "veskempty.zip"
--    and restored as a plain SQL dump into an empty database;
--  * the upgrade: the build wraps this same text into upgradedb.sql, whose
--    function upgradedb() executes it in one statement, so an older database
--    gets every missing table, column, key and constraint in one transaction
--    (an upgrade that fails leaves the database as it was).
-- Hence every statement can run again on a database where it already ran,
-- and brings an older one up to date: CREATE TABLE IF NOT EXISTS with the key
-- only, then ADD COLUMN IF NOT EXISTS for each column, then keys and
-- constraints through the helpers below, which add only what is missing.
-- Column types are never changed here; a change of type needs its own step
-- in upgradedb().
--
-- The dump holds no configuration row: a database without it is upgraded at
-- its first start, which loads the server functions, the audit trail and the
-- views (they live in the other scripts) and inserts the row.
--
-- Keys are integers named id + subject, fed by a sequence OWNED BY the key
-- column, so that pg_get_serial_sequence finds it (rows are copied inside the
-- server with nextval(pg_get_serial_sequence(...))).
-- Never use the dollar quote tag named vesk_schema in this file.

-- Helpers living only for the session that runs this file.

-- The table with its key column fed by the named sequence (default: the
-- serial name table_column_seq). Creates what is missing, gives the
-- sequence to the column, and moves it past the highest key when the
-- sequence is new on a table that already holds rows.
CREATE OR REPLACE FUNCTION pg_temp.vesk_table(tbl text, keycol text, seqname text DEFAULT NULL)
RETURNS void LANGUAGE plpgsql AS $f$
DECLARE
    seq text := COALESCE(seqname, tbl || '_' || keycol || '_seq');
    newseq boolean := to_regclass(format('public.%I', seq)) IS NULL;
    top bigint;
BEGIN
    IF keycol IS NULL THEN
        EXECUTE format('CREATE TABLE IF NOT EXISTS public.%I ()', tbl);
        RETURN;
    END IF;
    EXECUTE format('CREATE SEQUENCE IF NOT EXISTS public.%I', seq);
    EXECUTE format('CREATE TABLE IF NOT EXISTS public.%I (%I integer NOT NULL DEFAULT nextval(%L::regclass) PRIMARY KEY)',
                   tbl, keycol, 'public.' || quote_ident(seq));
    IF NOT EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = format('public.%I', tbl)::regclass
                   AND attname = keycol AND NOT attisdropped) THEN
        EXECUTE format('ALTER TABLE public.%I ADD COLUMN %I integer', tbl, keycol);
    END IF;
    EXECUTE format('ALTER TABLE public.%I ALTER COLUMN %I SET DEFAULT nextval(%L::regclass)',
                   tbl, keycol, 'public.' || quote_ident(seq));
    EXECUTE format('ALTER SEQUENCE public.%I OWNED BY public.%I.%I', seq, tbl, keycol);
    IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conrelid = format('public.%I', tbl)::regclass AND contype = 'p') THEN
        EXECUTE format('ALTER TABLE public.%I ADD PRIMARY KEY (%I)', tbl, keycol);
    END IF;
    IF newseq THEN
        EXECUTE format('SELECT max(%I) FROM public.%I', keycol, tbl) INTO top;
        IF top IS NOT NULL THEN
            PERFORM setval(format('public.%I', seq)::regclass, top);
        END IF;
    END IF;
END $f$;

-- A table whose key comes from outside (reference files) or that has none.
CREATE OR REPLACE FUNCTION pg_temp.vesk_plain(tbl text, keycol text, keytype text DEFAULT 'integer')
RETURNS void LANGUAGE plpgsql AS $f$
BEGIN
    IF keycol IS NULL THEN
        EXECUTE format('CREATE TABLE IF NOT EXISTS public.%I ()', tbl);
    ELSE
        EXECUTE format('CREATE TABLE IF NOT EXISTS public.%I (%I %s NOT NULL PRIMARY KEY)', tbl, keycol, keytype);
    END IF;
END $f$;

-- A constraint added when the table has none of that name. A foreign key is
-- added without checking the existing rows first, then checked: rows an
-- older version left without parent do not stop the upgrade; they are
-- reported and the key still guards every new row.
CREATE OR REPLACE FUNCTION pg_temp.vesk_constraint(tbl text, cname text, def text)
RETURNS void LANGUAGE plpgsql AS $f$
BEGIN
    IF EXISTS (SELECT 1 FROM pg_constraint WHERE conrelid = format('public.%I', tbl)::regclass AND conname = cname) THEN
        RETURN;
    END IF;
    IF def ILIKE 'FOREIGN KEY%' THEN
        EXECUTE format('ALTER TABLE public.%I ADD CONSTRAINT %I %s NOT VALID', tbl, cname, def);
        BEGIN
            EXECUTE format('ALTER TABLE public.%I VALIDATE CONSTRAINT %I', tbl, cname);
        EXCEPTION WHEN foreign_key_violation THEN
            RAISE WARNING 'table %: rows without parent left as they are (%)', tbl, cname;
        END;
    ELSE
        BEGIN
            EXECUTE format('ALTER TABLE public.%I ADD CONSTRAINT %I %s', tbl, cname, def);
        EXCEPTION WHEN unique_violation THEN
            RAISE WARNING 'table %: duplicate rows prevent constraint % (%)', tbl, cname, def;
        END;
    END IF;
END $f$;

-- ---------------------------------------------------------------------------
-- Settings, translations, configuration

SELECT pg_temp.vesk_plain('settings', 'token', 'text');
CREATE SEQUENCE IF NOT EXISTS settings_idsetting_seq;
ALTER TABLE settings
    ADD COLUMN IF NOT EXISTS value text,
    ADD COLUMN IF NOT EXISTS idsetting integer NOT NULL DEFAULT nextval('settings_idsetting_seq'::regclass);
ALTER SEQUENCE settings_idsetting_seq OWNED BY settings.idsetting;
SELECT pg_temp.vesk_constraint('settings', 'settings_idsetting_key', 'UNIQUE (idsetting)');

-- Older databases numbered translations in idtranslation.
DO $d$ BEGIN
    IF EXISTS (SELECT 1 FROM information_schema.columns WHERE table_schema = 'public'
               AND table_name = 'translations' AND column_name = 'idtranslation')
       AND NOT EXISTS (SELECT 1 FROM information_schema.columns WHERE table_schema = 'public'
               AND table_name = 'translations' AND column_name = 'idtrad') THEN
        ALTER TABLE translations RENAME COLUMN idtranslation TO idtrad;
        ALTER SEQUENCE IF EXISTS translations_idtranslation_seq RENAME TO translations_idtrad_seq;
    END IF;
END $d$;
SELECT pg_temp.vesk_table('translations', 'idtrad', 'translations_idtrad_seq');
ALTER TABLE translations
    ADD COLUMN IF NOT EXISTS language varchar(2) NOT NULL,
    ADD COLUMN IF NOT EXISTS context varchar(100) NOT NULL,
    ADD COLUMN IF NOT EXISTS token varchar(200) NOT NULL,
    ADD COLUMN IF NOT EXISTS translation text;
SELECT pg_temp.vesk_constraint('translations', 'translations_language_context_token_key', 'UNIQUE (language, context, token)');

-- One row; the upgrade inserts it with lastversiondbupdate 'x'.
SELECT pg_temp.vesk_plain('config', NULL);
ALTER TABLE config
    ADD COLUMN IF NOT EXISTS lastversiondbupdate varchar(15),
    ADD COLUMN IF NOT EXISTS drmmini double precision,
    ADD COLUMN IF NOT EXISTS coeffdepdrm double precision,
    ADD COLUMN IF NOT EXISTS erreurdepdrm double precision,
    ADD COLUMN IF NOT EXISTS decagessa double precision,
    ADD COLUMN IF NOT EXISTS deccsgi double precision,
    ADD COLUMN IF NOT EXISTS deccsgni double precision,
    ADD COLUMN IF NOT EXISTS decrds double precision,
    ADD COLUMN IF NOT EXISTS decasscsgi double precision,
    ADD COLUMN IF NOT EXISTS decasscsgni double precision,
    ADD COLUMN IF NOT EXISTS decassrds double precision,
    ADD COLUMN IF NOT EXISTS monnaie varchar(3) DEFAULT 'EUR',
    ADD COLUMN IF NOT EXISTS multidevise boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS prefixbackup varchar(20),
    ADD COLUMN IF NOT EXISTS tauxtva double precision,
    ADD COLUMN IF NOT EXISTS tauxtvareversee double precision,
    ADD COLUMN IF NOT EXISTS checkautoupdate boolean DEFAULT true,
    ADD COLUMN IF NOT EXISTS decformpro double precision,
    ADD COLUMN IF NOT EXISTS alreadymigratedtov9 boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS cotisationagessa double precision,
    ADD COLUMN IF NOT EXISTS lettragealpha boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS path_backup varchar(200),
    ADD COLUMN IF NOT EXISTS pondererpctrecuparbaseredevance boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS hideagessadiffuseur boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS messagebelowthreshold text,
    ADD COLUMN IF NOT EXISTS messagebelowthreshold_en text,
    ADD COLUMN IF NOT EXISTS messagepaidcompany text,
    ADD COLUMN IF NOT EXISTS messagepaidcompany_en text,
    ADD COLUMN IF NOT EXISTS messagenothingtopay text,
    ADD COLUMN IF NOT EXISTS messagenothingtopay_en text,
    ADD COLUMN IF NOT EXISTS messagepaidnotcompany text,
    ADD COLUMN IF NOT EXISTS messagepaidnotcompany_en text,
    ADD COLUMN IF NOT EXISTS messagedebitbalance text,
    ADD COLUMN IF NOT EXISTS messagedebitbalance_en text,
    ADD COLUMN IF NOT EXISTS path_documenttemplates varchar(300),
    ADD COLUMN IF NOT EXISTS path_documents varchar(300),
    ADD COLUMN IF NOT EXISTS stmt_threshold_topearner double precision,
    ADD COLUMN IF NOT EXISTS decvieillesse double precision,
    ADD COLUMN IF NOT EXISTS decplafondvieillesse double precision,
    ADD COLUMN IF NOT EXISTS modele_provenance varchar(300),
    ADD COLUMN IF NOT EXISTS hidebullshitagessadiffuseur boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS vedoz_tauxtva double precision,
    ADD COLUMN IF NOT EXISTS stmt_hidesummarytotals boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS decmasterpreluniquesolidarite double precision;

-- ---------------------------------------------------------------------------
-- Reference tables (most loaded from the reference files)

SELECT pg_temp.vesk_table('territoires', 'idterritoire');
ALTER TABLE territoires
    ADD COLUMN IF NOT EXISTS tisn integer,
    ADD COLUMN IF NOT EXISTS nom varchar(100),
    ADD COLUMN IF NOT EXISTS nom_fr varchar(100),
    ADD COLUMN IF NOT EXISTS nom_en varchar(100),
    ADD COLUMN IF NOT EXISTS smallcode varchar(4),
    ADD COLUMN IF NOT EXISTS longcode varchar(4),
    ADD COLUMN IF NOT EXISTS isobsolete boolean NOT NULL DEFAULT false,
    ADD COLUMN IF NOT EXISTS members text;
CREATE INDEX IF NOT EXISTS territoires_tisn_idx ON territoires (tisn);

SELECT pg_temp.vesk_table('countrygroups', 'idcountrygroup');
ALTER TABLE countrygroups ADD COLUMN IF NOT EXISTS name varchar(150);

SELECT pg_temp.vesk_table('tisningroups', 'idtisningroups');
ALTER TABLE tisningroups
    ADD COLUMN IF NOT EXISTS idcountrygroup integer,
    ADD COLUMN IF NOT EXISTS tisn integer,
    ADD COLUMN IF NOT EXISTS include boolean DEFAULT true;

SELECT pg_temp.vesk_plain('sprd', 'idsprd');
ALTER TABLE sprd
    ADD COLUMN IF NOT EXISTS name varchar(30),
    ADD COLUMN IF NOT EXISTS country varchar(100),
    ADD COLUMN IF NOT EXISTS tisn integer,
    ADD COLUMN IF NOT EXISTS doesperf boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS doesmech boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS perflocalclaim double precision,
    ADD COLUMN IF NOT EXISTS mechlocalclaim double precision,
    ADD COLUMN IF NOT EXISTS perfforeignclaim double precision,
    ADD COLUMN IF NOT EXISTS mechforeignclaim double precision,
    ADD COLUMN IF NOT EXISTS wantsagreement boolean DEFAULT false;

SELECT pg_temp.vesk_plain('languages', 'idlanguage');
ALTER TABLE languages
    ADD COLUMN IF NOT EXISTS code639_1 varchar(2),
    ADD COLUMN IF NOT EXISTS code639_2t varchar(3),
    ADD COLUMN IF NOT EXISTS code639_2b varchar(3),
    ADD COLUMN IF NOT EXISTS name_en varchar(100),
    ADD COLUMN IF NOT EXISTS codeboem varchar(10);

SELECT pg_temp.vesk_plain('roles', 'role', 'varchar(3)');
ALTER TABLE roles
    ADD COLUMN IF NOT EXISTS libelle varchar(100),
    ADD COLUMN IF NOT EXISTS libelle_en varchar(100),
    ADD COLUMN IF NOT EXISTS type varchar(1);

SELECT pg_temp.vesk_plain('typesofrights', 'idtypeofright');
ALTER TABLE typesofrights
    ADD COLUMN IF NOT EXISTS code varchar(20),
    ADD COLUMN IF NOT EXISTS name varchar(100);

SELECT pg_temp.vesk_plain('familiesofrights', 'idfamilyofrights');
CREATE SEQUENCE IF NOT EXISTS familiesofrights_idfamilyofrights_seq OWNED BY familiesofrights.idfamilyofrights;
ALTER TABLE familiesofrights
    ALTER COLUMN idfamilyofrights SET DEFAULT nextval('familiesofrights_idfamilyofrights_seq'::regclass),
    ADD COLUMN IF NOT EXISTS name varchar(100),
    ADD COLUMN IF NOT EXISTS name_en varchar(100);

SELECT pg_temp.vesk_plain('typescontrats', 'idtypecontrat');
ALTER TABLE typescontrats
    ADD COLUMN IF NOT EXISTS name varchar(100),
    ADD COLUMN IF NOT EXISTS name_en varchar(100);

SELECT pg_temp.vesk_plain('typesgroupes', 'idtypegroupe');
ALTER TABLE typesgroupes ADD COLUMN IF NOT EXISTS nom varchar(30);

SELECT pg_temp.vesk_plain('rubriques', 'code');
ALTER TABLE rubriques
    ADD COLUMN IF NOT EXISTS scode varchar(4),
    ADD COLUMN IF NOT EXISTS smallscode varchar(3),
    ADD COLUMN IF NOT EXISTS nom varchar(50),
    ADD COLUMN IF NOT EXISTS descr varchar(50),
    ADD COLUMN IF NOT EXISTS isfr boolean,
    ADD COLUMN IF NOT EXISTS tags varchar(200);

SELECT pg_temp.vesk_table('groupesrubriques', 'idgrouperub', 'groupesrubriques_id_seq');
ALTER TABLE groupesrubriques
    ADD COLUMN IF NOT EXISTS nom varchar(80),
    -- the lookups read the key under the name id
    ADD COLUMN IF NOT EXISTS id integer GENERATED ALWAYS AS (idgrouperub) STORED;

SELECT pg_temp.vesk_plain('rubsdugroupe', NULL);
ALTER TABLE rubsdugroupe
    ADD COLUMN IF NOT EXISTS idgrouperub integer NOT NULL,
    ADD COLUMN IF NOT EXISTS coderub integer NOT NULL;
SELECT pg_temp.vesk_constraint('rubsdugroupe', 'rubsdugroupe_pkey', 'PRIMARY KEY (idgrouperub, coderub)');

SELECT pg_temp.vesk_plain('codesmarques', NULL);
ALTER TABLE codesmarques
    ADD COLUMN IF NOT EXISTS codeprod varchar(10),
    ADD COLUMN IF NOT EXISTS codemarque varchar(10),
    ADD COLUMN IF NOT EXISTS nomprod varchar(100),
    ADD COLUMN IF NOT EXISTS nommarque varchar(100);

SELECT pg_temp.vesk_plain('codesproducteurs', NULL);
ALTER TABLE codesproducteurs
    ADD COLUMN IF NOT EXISTS code varchar(10),
    ADD COLUMN IF NOT EXISTS nom varchar(100);

SELECT pg_temp.vesk_plain('parites', NULL);
ALTER TABLE parites
    ADD COLUMN IF NOT EXISTS code varchar(4),
    ADD COLUMN IF NOT EXISTS codedest varchar(3),
    ADD COLUMN IF NOT EXISTS taux numeric(18,4),
    ADD COLUMN IF NOT EXISTS pays varchar(30),
    ADD COLUMN IF NOT EXISTS monnaie varchar(30);

SELECT pg_temp.vesk_table('styles', 'idstyle');
ALTER TABLE styles
    ADD COLUMN IF NOT EXISTS libelle varchar(50) NOT NULL DEFAULT '',
    ADD COLUMN IF NOT EXISTS textcolor integer,
    ADD COLUMN IF NOT EXISTS backgroundcolor integer,
    ADD COLUMN IF NOT EXISTS isitalic boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS isbold boolean DEFAULT false;

SELECT pg_temp.vesk_table('periodes', 'idperiode', 'periodes_id_periode_seq');
ALTER TABLE periodes
    ADD COLUMN IF NOT EXISTS datemin date,
    ADD COLUMN IF NOT EXISTS datemax date,
    ADD COLUMN IF NOT EXISTS subtitle_lo varchar(60),
    ADD COLUMN IF NOT EXISTS subtitle_lo_short varchar(10),
    ADD COLUMN IF NOT EXISTS subtitle_en varchar(60),
    ADD COLUMN IF NOT EXISTS subtitle_en_short varchar(10),
    ADD COLUMN IF NOT EXISTS messagedecompte text,
    ADD COLUMN IF NOT EXISTS messagedecompte_en text;

SELECT pg_temp.vesk_plain('lists', 'listname', 'varchar(40)');

SELECT pg_temp.vesk_table('listitems', 'idlistitem');
ALTER TABLE listitems
    ADD COLUMN IF NOT EXISTS listname varchar(40),
    ADD COLUMN IF NOT EXISTS key varchar(50),
    ADD COLUMN IF NOT EXISTS value varchar(200);

SELECT pg_temp.vesk_table('documenttemplates', 'iddocumenttemplate');
ALTER TABLE documenttemplates
    ADD COLUMN IF NOT EXISTS name varchar(200) NOT NULL DEFAULT '',
    ADD COLUMN IF NOT EXISTS path varchar(400) NOT NULL DEFAULT '',
    ADD COLUMN IF NOT EXISTS prefix varchar(30),
    ADD COLUMN IF NOT EXISTS fileformat varchar(5) NOT NULL DEFAULT 'DOCX',
    ADD COLUMN IF NOT EXISTS objecttype varchar(1) NOT NULL DEFAULT 'W',
    ADD COLUMN IF NOT EXISTS assemble boolean DEFAULT false;

SELECT pg_temp.vesk_table('extad', 'id');
ALTER TABLE extad ADD COLUMN IF NOT EXISTS nom varchar(100);

-- ---------------------------------------------------------------------------
-- Companies, clients, payers

SELECT pg_temp.vesk_table('societes', 'idsociete', 'societes_id_seq');
ALTER TABLE societes
    ADD COLUMN IF NOT EXISTS nom varchar(60),
    ADD COLUMN IF NOT EXISTS initiales varchar(10),
    ADD COLUMN IF NOT EXISTS ville varchar(40),
    ADD COLUMN IF NOT EXISTS codecae varchar(15),
    ADD COLUMN IF NOT EXISTS cwr_3lettercode varchar(3),
    ADD COLUMN IF NOT EXISTS cwr_senderid varchar(100),
    ADD COLUMN IF NOT EXISTS scpp_partyid integer,
    ADD COLUMN IF NOT EXISTS scpp_partyname varchar(50),
    ADD COLUMN IF NOT EXISTS scpp_islicensed boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS registrationemail text,
    ADD COLUMN IF NOT EXISTS isrcprefix varchar(5),
    ADD COLUMN IF NOT EXISTS fichierlogohaut varchar(150),
    ADD COLUMN IF NOT EXISTS fichierlogobas varchar(150),
    ADD COLUMN IF NOT EXISTS imgtop bytea,
    ADD COLUMN IF NOT EXISTS header text,
    ADD COLUMN IF NOT EXISTS imgbottom bytea,
    ADD COLUMN IF NOT EXISTS footer text,
    ADD COLUMN IF NOT EXISTS seuillocal double precision,
    ADD COLUMN IF NOT EXISTS seuiletranger double precision,
    ADD COLUMN IF NOT EXISTS legaldescription text,
    ADD COLUMN IF NOT EXISTS numtvaintracomm varchar(40),
    ADD COLUMN IF NOT EXISTS ismusiclibrary boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS caninvoice boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS format_numerodevis varchar(30),
    ADD COLUMN IF NOT EXISTS format_numerofacture varchar(30),
    ADD COLUMN IF NOT EXISTS path_documents_invoices varchar(300),
    ADD COLUMN IF NOT EXISTS path_documents_quotes varchar(300);

SELECT pg_temp.vesk_table('clients', 'idclient');
ALTER TABLE clients
    ADD COLUMN IF NOT EXISTS name varchar(200) NOT NULL DEFAULT '',
    ADD COLUMN IF NOT EXISTS idsociete integer,
    ADD COLUMN IF NOT EXISTS is_us boolean DEFAULT false;

SELECT pg_temp.vesk_table('thirdparty', 'idthirdparty', 'providers_id_seq');
ALTER TABLE thirdparty
    ADD COLUMN IF NOT EXISTS nom varchar(50) NOT NULL DEFAULT '',
    ADD COLUMN IF NOT EXISTS categories varchar(100),
    ADD COLUMN IF NOT EXISTS idterritoire integer,
    ADD COLUMN IF NOT EXISTS pcttokeep double precision DEFAULT 100.0,
    ADD COLUMN IF NOT EXISTS devise varchar(3),
    ADD COLUMN IF NOT EXISTS variante varchar(100),
    ADD COLUMN IF NOT EXISTS canreceivecatalogues boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS idcountrygroup integer,
    ADD COLUMN IF NOT EXISTS catexpignoreterritories boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS catexpcollectacmechshares boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS catexpidadsousedlist text,
    ADD COLUMN IF NOT EXISTS viewsubpublishers boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS catexpreplacelastadmwithidad integer,
    ADD COLUMN IF NOT EXISTS catexpcwr boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS catexpcwr_receiver varchar(5),
    ADD COLUMN IF NOT EXISTS catexpcwr_version varchar(3) DEFAULT '2.1',
    ADD COLUMN IF NOT EXISTS catexprex1 boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS catexpcs boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS catexpcs_version integer DEFAULT 2,
    ADD COLUMN IF NOT EXISTS catexpboem boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS catexpchrono boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS catexptsul boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS catexpscpp boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS catexpmlc boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS catexpirs boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS catexpirs_agency varchar(3);

SELECT pg_temp.vesk_table('thirdpartysprd', 'idthirdpartysprd');
ALTER TABLE thirdpartysprd
    ADD COLUMN IF NOT EXISTS idthirdparty integer NOT NULL,
    ADD COLUMN IF NOT EXISTS idsprd integer NOT NULL;

-- ---------------------------------------------------------------------------
-- Imports

SELECT pg_temp.vesk_table('imports', 'idimport');
ALTER TABLE imports
    ADD COLUMN IF NOT EXISTS dt timestamp DEFAULT now(),
    ADD COLUMN IF NOT EXISTS itype varchar(10),
    ADD COLUMN IF NOT EXISTS isubtype varchar(10),
    ADD COLUMN IF NOT EXISTS nomfic varchar(200),
    ADD COLUMN IF NOT EXISTS fullfilename varchar(512),
    ADD COLUMN IF NOT EXISTS libelle varchar(100),
    ADD COLUMN IF NOT EXISTS notes text,
    ADD COLUMN IF NOT EXISTS montant double precision,
    ADD COLUMN IF NOT EXISTS montantdevise double precision,
    ADD COLUMN IF NOT EXISTS rightsdate date,
    ADD COLUMN IF NOT EXISTS periode integer,
    ADD COLUMN IF NOT EXISTS idthirdparty integer,
    ADD COLUMN IF NOT EXISTS tabname varchar(200),
    ADD COLUMN IF NOT EXISTS filtername varchar(200),
    ADD COLUMN IF NOT EXISTS lockeddate timestamp,
    ADD COLUMN IF NOT EXISTS unimportdate timestamp,
    ADD COLUMN IF NOT EXISTS matchesok boolean;

SELECT pg_temp.vesk_table('bulkdata', 'idbulkdata');
ALTER TABLE bulkdata
    ADD COLUMN IF NOT EXISTS idimport integer,
    ADD COLUMN IF NOT EXISTS rownumber integer,
    ADD COLUMN IF NOT EXISTS data text;

-- ---------------------------------------------------------------------------
-- Works

SELECT pg_temp.vesk_table('oeu', 'idoeu', 'oeu_idoeu_seq');
ALTER TABLE oeu
    ADD COLUMN IF NOT EXISTS titrelong varchar(100),
    ADD COLUMN IF NOT EXISTS cocv varchar(40),
    ADD COLUMN IF NOT EXISTS codecocv varchar(20),
    ADD COLUMN IF NOT EXISTS soustitre varchar(50),
    ADD COLUMN IF NOT EXISTS soustitre3 varchar(100),
    ADD COLUMN IF NOT EXISTS idsociete integer,
    ADD COLUMN IF NOT EXISTS interprete varchar(50),
    ADD COLUMN IF NOT EXISTS nomauteurs varchar(50),
    ADD COLUMN IF NOT EXISTS territoire varchar(255),
    ADD COLUMN IF NOT EXISTS cotage varchar(30),
    ADD COLUMN IF NOT EXISTS iswc varchar(25),
    ADD COLUMN IF NOT EXISTS iswc_obsolete varchar(25),
    ADD COLUMN IF NOT EXISTS duree time,
    ADD COLUMN IF NOT EXISTS duree_text varchar(6),
    ADD COLUMN IF NOT EXISTS datedepotsacem timestamp,
    ADD COLUMN IF NOT EXISTS idimport integer,
    ADD COLUMN IF NOT EXISTS contrattiredufilm varchar(60),
    ADD COLUMN IF NOT EXISTS fromalbum varchar(100),
    ADD COLUMN IF NOT EXISTS protectedfrommassoadchanges boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS ismusiclibrary boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS donotexport boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS partagedepcommephono boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS alreadyregistered boolean,
    ADD COLUMN IF NOT EXISTS domainepublic boolean,
    ADD COLUMN IF NOT EXISTS formatdejafabrique boolean,
    ADD COLUMN IF NOT EXISTS contratfragmentation boolean,
    ADD COLUMN IF NOT EXISTS idlanguage integer,
    ADD COLUMN IF NOT EXISTS depotsacem text,
    ADD COLUMN IF NOT EXISTS observations text,
    ADD COLUMN IF NOT EXISTS lyrics text,
    ADD COLUMN IF NOT EXISTS notes_soused text,
    ADD COLUMN IF NOT EXISTS contratcondpartmemo text,
    ADD COLUMN IF NOT EXISTS genre varchar(15),
    ADD COLUMN IF NOT EXISTS genreinstru varchar(16),
    ADD COLUMN IF NOT EXISTS datecontrat timestamp,
    ADD COLUMN IF NOT EXISTS datefincontrat timestamp,
    ADD COLUMN IF NOT EXISTS datedernierdeczeroformat timestamp,
    ADD COLUMN IF NOT EXISTS datederniereventeformat timestamp,
    ADD COLUMN IF NOT EXISTS datecrea timestamp,
    ADD COLUMN IF NOT EXISTS datepremiercontrat date,
    ADD COLUMN IF NOT EXISTS date_premiereexploitation date,
    ADD COLUMN IF NOT EXISTS contratarrangeurdetail varchar(40),
    ADD COLUMN IF NOT EXISTS contratdroitsetranger double precision,
    ADD COLUMN IF NOT EXISTS sheetrateforcreators double precision,
    ADD COLUMN IF NOT EXISTS fraisengages double precision,
    ADD COLUMN IF NOT EXISTS reversexcept double precision,
    ADD COLUMN IF NOT EXISTS lieu_premiereexploitation varchar(100),
    ADD COLUMN IF NOT EXISTS authorsfromrights varchar(100),
    ADD COLUMN IF NOT EXISTS dp_titre varchar(100),
    ADD COLUMN IF NOT EXISTS dp_auteur varchar(100),
    ADD COLUMN IF NOT EXISTS reprole1 varchar(3),
    ADD COLUMN IF NOT EXISTS reprole2 varchar(3),
    ADD COLUMN IF NOT EXISTS reprole3 varchar(3),
    ADD COLUMN IF NOT EXISTS repnom1 varchar(40),
    ADD COLUMN IF NOT EXISTS repnom2 varchar(40),
    ADD COLUMN IF NOT EXISTS repnom3 varchar(40),
    ADD COLUMN IF NOT EXISTS repipi1 varchar(11),
    ADD COLUMN IF NOT EXISTS repipi2 varchar(11),
    ADD COLUMN IF NOT EXISTS repipi3 varchar(11),
    ADD COLUMN IF NOT EXISTS numexporthrf2 integer,
    ADD COLUMN IF NOT EXISTS causerejet varchar(200),
    ADD COLUMN IF NOT EXISTS natsacem varchar(3),
    ADD COLUMN IF NOT EXISTS idthirdparty integer,
    ADD COLUMN IF NOT EXISTS notesdecompte varchar(250),
    ADD COLUMN IF NOT EXISTS infosdecl1 varchar(80),
    ADD COLUMN IF NOT EXISTS infosdecl2 varchar(80),
    ADD COLUMN IF NOT EXISTS benefcontrat varchar(30),
    ADD COLUMN IF NOT EXISTS compte integer,
    ADD COLUMN IF NOT EXISTS formatstock integer,
    ADD COLUMN IF NOT EXISTS contratcoedsoused integer,
    ADD COLUMN IF NOT EXISTS contratarrangeur integer,
    ADD COLUMN IF NOT EXISTS contratcoedlicences integer,
    ADD COLUMN IF NOT EXISTS idcontrat integer,
    ADD COLUMN IF NOT EXISTS contratgeneral varchar(15),
    ADD COLUMN IF NOT EXISTS catalogue varchar(30),
    ADD COLUMN IF NOT EXISTS souscatalogue varchar(30),
    ADD COLUMN IF NOT EXISTS contratcondpart1 varchar(80),
    ADD COLUMN IF NOT EXISTS contratcondpart2 varchar(80),
    ADD COLUMN IF NOT EXISTS tags varchar(200),
    ADD COLUMN IF NOT EXISTS created timestamp DEFAULT now(),
    ADD COLUMN IF NOT EXISTS creator text DEFAULT SESSION_USER;

SELECT pg_temp.vesk_table('codesoeuvres', 'idcodeoeuvre', 'codesoeuvres_id_seq');
ALTER TABLE codesoeuvres
    ADD COLUMN IF NOT EXISTS idoeu integer,
    ADD COLUMN IF NOT EXISTS codetype varchar(10),
    ADD COLUMN IF NOT EXISTS ismain boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS code varchar(40),
    ADD COLUMN IF NOT EXISTS idthirdparty integer,
    ADD COLUMN IF NOT EXISTS titre varchar(100),
    ADD COLUMN IF NOT EXISTS auteur varchar(50),
    ADD COLUMN IF NOT EXISTS albumref varchar(30),
    ADD COLUMN IF NOT EXISTS albumtitle varchar(80),
    ADD COLUMN IF NOT EXISTS numpiste integer,
    ADD COLUMN IF NOT EXISTS duree integer,
    ADD COLUMN IF NOT EXISTS anneefix integer,
    ADD COLUMN IF NOT EXISTS label varchar(50),
    ADD COLUMN IF NOT EXISTS interprete varchar(80),
    ADD COLUMN IF NOT EXISTS releasedate date,
    ADD COLUMN IF NOT EXISTS idimport integer,
    ADD COLUMN IF NOT EXISTS codetempo varchar(20),
    ADD COLUMN IF NOT EXISTS signature varchar(10),
    ADD COLUMN IF NOT EXISTS created timestamp DEFAULT now(),
    ADD COLUMN IF NOT EXISTS creator text DEFAULT SESSION_USER;
-- a work carries a code of a type once (ON CONFLICT DO NOTHING relies on it)
SELECT pg_temp.vesk_constraint('codesoeuvres', 'codesoeuvres_idoeu_codetype_code_key', 'UNIQUE (idoeu, codetype, code)');
CREATE INDEX IF NOT EXISTS codesoeuvres_code_idx ON codesoeuvres (code);

SELECT pg_temp.vesk_table('subtitles', 'idsubtitle', 'subtitles_idsubtitle_seq');
ALTER TABLE subtitles
    ADD COLUMN IF NOT EXISTS title varchar(200),
    ADD COLUMN IF NOT EXISTS idoeu integer NOT NULL;

SELECT pg_temp.vesk_table('tags', 'idtag', 'tags_idtag_seq');
ALTER TABLE tags
    ADD COLUMN IF NOT EXISTS name varchar(100),
    ADD COLUMN IF NOT EXISTS objecttype varchar(1) DEFAULT 'W',
    ADD COLUMN IF NOT EXISTS color integer,
    ADD COLUMN IF NOT EXISTS tagtype varchar(50);

SELECT pg_temp.vesk_table('groupes', 'idgroupe', 'groupes_id_seq');
ALTER TABLE groupes
    ADD COLUMN IF NOT EXISTS nom varchar(250),
    ADD COLUMN IF NOT EXISTS idtypegroupe integer DEFAULT 1,
    ADD COLUMN IF NOT EXISTS codecomptable1 varchar(50),
    ADD COLUMN IF NOT EXISTS tags varchar(250),
    ADD COLUMN IF NOT EXISTS idcontrat integer,
    ADD COLUMN IF NOT EXISTS dynamiccondition varchar(250),
    ADD COLUMN IF NOT EXISTS istemporary boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS idimport integer,
    ADD COLUMN IF NOT EXISTS av_titreoriginal varchar(200),
    ADD COLUMN IF NOT EXISTS av_titrelocal varchar(200),
    ADD COLUMN IF NOT EXISTS av_producteur varchar(100),
    ADD COLUMN IF NOT EXISTS av_realisateur varchar(100),
    ADD COLUMN IF NOT EXISTS av_interpretes varchar(100),
    ADD COLUMN IF NOT EXISTS av_dateedition date,
    ADD COLUMN IF NOT EXISTS av_anneeproduction integer,
    ADD COLUMN IF NOT EXISTS av_dureefilm integer,
    ADD COLUMN IF NOT EXISTS av_dureemusique integer,
    ADD COLUMN IF NOT EXISTS av_notes text,
    ADD COLUMN IF NOT EXISTS av_genre varchar(30),
    ADD COLUMN IF NOT EXISTS av_metrage integer,
    ADD COLUMN IF NOT EXISTS av_episodetitle varchar(200),
    ADD COLUMN IF NOT EXISTS av_episodenumber integer,
    ADD COLUMN IF NOT EXISTS rec_albumtitle varchar(200),
    ADD COLUMN IF NOT EXISTS rec_label varchar(50),
    ADD COLUMN IF NOT EXISTS rec_performer varchar(200),
    ADD COLUMN IF NOT EXISTS rec_albumref varchar(30),
    ADD COLUMN IF NOT EXISTS rec_upc varchar(15),
    ADD COLUMN IF NOT EXISTS rec_scpp_genre integer,
    ADD COLUMN IF NOT EXISTS rec_isrcprefix varchar(4),
    ADD COLUMN IF NOT EXISTS rec_date_record date,
    ADD COLUMN IF NOT EXISTS rec_date_release date,
    ADD COLUMN IF NOT EXISTS songbook_pctrevers double precision,
    ADD COLUMN IF NOT EXISTS created timestamp DEFAULT now(),
    ADD COLUMN IF NOT EXISTS creator text DEFAULT SESSION_USER;

SELECT pg_temp.vesk_table('oegroupes', 'idoegroupe', 'oegroupes_id_seq');
ALTER TABLE oegroupes
    ADD COLUMN IF NOT EXISTS idgroupe integer NOT NULL,
    ADD COLUMN IF NOT EXISTS idoeu integer NOT NULL;
SELECT pg_temp.vesk_constraint('oegroupes', 'oegroupes_idgroupe_idoeu_key', 'UNIQUE (idgroupe, idoeu)');
CREATE INDEX IF NOT EXISTS oegroupes_idoeu_idx ON oegroupes (idoeu);

SELECT pg_temp.vesk_table('taglinks', 'idtaglink', 'taglinks_idtaglink_seq');
ALTER TABLE taglinks
    ADD COLUMN IF NOT EXISTS idtag integer NOT NULL,
    ADD COLUMN IF NOT EXISTS idoeu integer,
    ADD COLUMN IF NOT EXISTS idgroupe integer,
    ADD COLUMN IF NOT EXISTS idright integer;
CREATE INDEX IF NOT EXISTS taglinks_idtag_idx ON taglinks (idtag);

SELECT pg_temp.vesk_table('importdetails', 'idimportdetail');
ALTER TABLE importdetails
    ADD COLUMN IF NOT EXISTS idoeu integer,
    ADD COLUMN IF NOT EXISTS idimport integer,
    ADD COLUMN IF NOT EXISTS idthirdparty integer,
    ADD COLUMN IF NOT EXISTS ackcode varchar(2),
    ADD COLUMN IF NOT EXISTS message varchar(200),
    ADD COLUMN IF NOT EXISTS detaildate date,
    ADD COLUMN IF NOT EXISTS code varchar(100);

SELECT pg_temp.vesk_table('exports', 'idexport');
ALTER TABLE exports
    ADD COLUMN IF NOT EXISTS idoeu integer,
    ADD COLUMN IF NOT EXISTS dateexport timestamp DEFAULT now(),
    ADD COLUMN IF NOT EXISTS nomfichier varchar(200),
    ADD COLUMN IF NOT EXISTS format varchar(200),
    ADD COLUMN IF NOT EXISTS observations varchar(200),
    ADD COLUMN IF NOT EXISTS canonicalname varchar(200),
    ADD COLUMN IF NOT EXISTS userdescription varchar(200),
    ADD COLUMN IF NOT EXISTS valide boolean DEFAULT true,
    ADD COLUMN IF NOT EXISTS idthirdparty integer;

SELECT pg_temp.vesk_table('exports_oeuvres', 'idexportoeuvre');
ALTER TABLE exports_oeuvres
    ADD COLUMN IF NOT EXISTS idexport integer NOT NULL,
    ADD COLUMN IF NOT EXISTS idoeu integer NOT NULL;
CREATE INDEX IF NOT EXISTS exports_oeuvres_idexport_idx ON exports_oeuvres (idexport);

SELECT pg_temp.vesk_table('hrfexports', 'numexport');
ALTER TABLE hrfexports
    ADD COLUMN IF NOT EXISTS dateexport timestamp DEFAULT now(),
    ADD COLUMN IF NOT EXISTS observations text;

-- Details of a work whose columns other modules own; kept per work.
SELECT pg_temp.vesk_table('autorisations', 'idautorisation');
ALTER TABLE autorisations ADD COLUMN IF NOT EXISTS idoeu integer;
SELECT pg_temp.vesk_table('formats', 'idformat');
ALTER TABLE formats ADD COLUMN IF NOT EXISTS idoeu integer;
SELECT pg_temp.vesk_table('soused', 'idsoused');
ALTER TABLE soused ADD COLUMN IF NOT EXISTS idoeu integer;

SELECT pg_temp.vesk_table('recueils', 'id_recueil');
ALTER TABLE recueils
    ADD COLUMN IF NOT EXISTS nom varchar(200),
    ADD COLUMN IF NOT EXISTS pctrevers double precision,
    ADD COLUMN IF NOT EXISTS nbo integer;

SELECT pg_temp.vesk_table('roeu', 'idroeu');
ALTER TABLE roeu
    ADD COLUMN IF NOT EXISTS id_recueil integer,
    ADD COLUMN IF NOT EXISTS idoeu integer;

SELECT pg_temp.vesk_table('exploitations_pubs', 'id_exploit_pub');
ALTER TABLE exploitations_pubs
    ADD COLUMN IF NOT EXISTS idoeu integer,
    ADD COLUMN IF NOT EXISTS editeur varchar(40),
    ADD COLUMN IF NOT EXISTS titrespot varchar(40),
    ADD COLUMN IF NOT EXISTS titrecampagne varchar(40),
    ADD COLUMN IF NOT EXISTS agence varchar(40),
    ADD COLUMN IF NOT EXISTS periode varchar(40),
    ADD COLUMN IF NOT EXISTS media varchar(40),
    ADD COLUMN IF NOT EXISTS territoires varchar(100),
    ADD COLUMN IF NOT EXISTS dateautorisation date,
    ADD COLUMN IF NOT EXISTS duree integer,
    ADD COLUMN IF NOT EXISTS montant double precision,
    ADD COLUMN IF NOT EXISTS codesfilms varchar(200),
    ADD COLUMN IF NOT EXISTS codesarpp varchar(200),
    ADD COLUMN IF NOT EXISTS notes text,
    ADD COLUMN IF NOT EXISTS cocv varchar(10),
    ADD COLUMN IF NOT EXISTS created timestamp DEFAULT now(),
    ADD COLUMN IF NOT EXISTS creator text DEFAULT SESSION_USER;

-- Discs and films
SELECT pg_temp.vesk_table('disques', 'id_disque');
ALTER TABLE disques
    ADD COLUMN IF NOT EXISTS refprefixe varchar(10),
    ADD COLUMN IF NOT EXISTS refsuffixe varchar(8),
    ADD COLUMN IF NOT EXISTS nom varchar(50),
    ADD COLUMN IF NOT EXISTS artiste varchar(40),
    ADD COLUMN IF NOT EXISTS typedesupport varchar(20),
    ADD COLUMN IF NOT EXISTS isrc varchar(12),
    ADD COLUMN IF NOT EXISTS codedisquesacem varchar(8),
    ADD COLUMN IF NOT EXISTS ean varchar(13),
    ADD COLUMN IF NOT EXISTS nomprod varchar(40),
    ADD COLUMN IF NOT EXISTS marque varchar(40);

SELECT pg_temp.vesk_table('doeu', 'iddoeu');
ALTER TABLE doeu
    ADD COLUMN IF NOT EXISTS id_disque integer,
    ADD COLUMN IF NOT EXISTS idoeu integer,
    ADD COLUMN IF NOT EXISTS nboccurences integer,
    ADD COLUMN IF NOT EXISTS refprefixe varchar(10),
    ADD COLUMN IF NOT EXISTS refsuffixe varchar(8),
    ADD COLUMN IF NOT EXISTS cocv varchar(10);

SELECT pg_temp.vesk_table('films', 'idfilm');
ALTER TABLE films
    ADD COLUMN IF NOT EXISTS codefilm varchar(15),
    ADD COLUMN IF NOT EXISTS titre varchar(30),
    ADD COLUMN IF NOT EXISTS marqueur1 varchar(30),
    ADD COLUMN IF NOT EXISTS isan varchar(16),
    ADD COLUMN IF NOT EXISTS genre varchar(2),
    ADD COLUMN IF NOT EXISTS categorie varchar(1),
    ADD COLUMN IF NOT EXISTS nomprod varchar(40),
    ADD COLUMN IF NOT EXISTS anneeprod varchar(4),
    ADD COLUMN IF NOT EXISTS nomreal varchar(40),
    ADD COLUMN IF NOT EXISTS interprete varchar(40),
    ADD COLUMN IF NOT EXISTS paysorigine varchar(3),
    ADD COLUMN IF NOT EXISTS titreoriginal varchar(60),
    ADD COLUMN IF NOT EXISTS titrelocal varchar(60),
    ADD COLUMN IF NOT EXISTS titreoriginalepis varchar(60),
    ADD COLUMN IF NOT EXISTS titrelocalepis varchar(60),
    ADD COLUMN IF NOT EXISTS numprodepis varchar(15),
    ADD COLUMN IF NOT EXISTS numsocepis varchar(15),
    ADD COLUMN IF NOT EXISTS dureetotale varchar(6),
    ADD COLUMN IF NOT EXISTS dureemusique varchar(6),
    ADD COLUMN IF NOT EXISTS dureemusiqueprot varchar(6),
    ADD COLUMN IF NOT EXISTS dureeoeuvre varchar(6),
    ADD COLUMN IF NOT EXISTS version varchar(3);

SELECT pg_temp.vesk_table('foeu', 'idfoeu');
ALTER TABLE foeu
    ADD COLUMN IF NOT EXISTS idfilm integer,
    ADD COLUMN IF NOT EXISTS idoeu integer,
    ADD COLUMN IF NOT EXISTS codefilm varchar(15);

SELECT pg_temp.vesk_table('groupesdisques', 'id_groupesdisques');
ALTER TABLE groupesdisques
    ADD COLUMN IF NOT EXISTS nom varchar(60),
    ADD COLUMN IF NOT EXISTS interprete varchar(60),
    ADD COLUMN IF NOT EXISTS label varchar(50),
    ADD COLUMN IF NOT EXISTS reference varchar(50),
    ADD COLUMN IF NOT EXISTS datesortie varchar(50),
    ADD COLUMN IF NOT EXISTS annee integer,
    ADD COLUMN IF NOT EXISTS typesupport varchar(10),
    ADD COLUMN IF NOT EXISTS categorie varchar(30),
    ADD COLUMN IF NOT EXISTS notes text,
    ADD COLUMN IF NOT EXISTS oeuvres text;

SELECT pg_temp.vesk_table('groupesdisqueslink', 'id_groupesdisqueslink');
ALTER TABLE groupesdisqueslink
    ADD COLUMN IF NOT EXISTS id_groupesdisques integer NOT NULL,
    ADD COLUMN IF NOT EXISTS id_disque integer NOT NULL;
SELECT pg_temp.vesk_constraint('groupesdisqueslink', 'groupesdisqueslink_group_disc_key', 'UNIQUE (id_groupesdisques, id_disque)');

SELECT pg_temp.vesk_table('groupesdisquessuivi', 'id_groupesdisquessuivi');
ALTER TABLE groupesdisquessuivi
    ADD COLUMN IF NOT EXISTS id_groupesdisques integer NOT NULL,
    ADD COLUMN IF NOT EXISTS datesuivi date,
    ADD COLUMN IF NOT EXISTS type integer,
    ADD COLUMN IF NOT EXISTS issecret boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS titre varchar(80),
    ADD COLUMN IF NOT EXISTS notes text;

SELECT pg_temp.vesk_table('exploitations_cine_films', 'id_exploit_cine_film');
ALTER TABLE exploitations_cine_films
    ADD COLUMN IF NOT EXISTS titre varchar(80),
    ADD COLUMN IF NOT EXISTS producteur varchar(40),
    ADD COLUMN IF NOT EXISTS realisateur varchar(40),
    ADD COLUMN IF NOT EXISTS datesortie date,
    ADD COLUMN IF NOT EXISTS genre varchar(10),
    ADD COLUMN IF NOT EXISTS duree varchar(40),
    ADD COLUMN IF NOT EXISTS codefilmsacem varchar(10),
    ADD COLUMN IF NOT EXISTS nbentrees integer,
    ADD COLUMN IF NOT EXISTS support varchar(10),
    ADD COLUMN IF NOT EXISTS notes text;

SELECT pg_temp.vesk_table('exploitations_cine_autorisations', 'id_exploit_cine_autorisation');
ALTER TABLE exploitations_cine_autorisations
    ADD COLUMN IF NOT EXISTS id_exploit_cine_film integer,
    ADD COLUMN IF NOT EXISTS dateautorisation date,
    ADD COLUMN IF NOT EXISTS societe varchar(40),
    ADD COLUMN IF NOT EXISTS territoires varchar(200),
    ADD COLUMN IF NOT EXISTS dureeexploitation varchar(20),
    ADD COLUMN IF NOT EXISTS nbentrees integer,
    ADD COLUMN IF NOT EXISTS notes text,
    ADD COLUMN IF NOT EXISTS listepassages text;

SELECT pg_temp.vesk_table('exploitations_cine_oeuvres', 'id_exploit_cine_oeuvre');
ALTER TABLE exploitations_cine_oeuvres
    ADD COLUMN IF NOT EXISTS id_exploit_cine_film integer,
    ADD COLUMN IF NOT EXISTS idoeu integer,
    ADD COLUMN IF NOT EXISTS cocv text;

-- ---------------------------------------------------------------------------
-- Rights holders

SELECT pg_temp.vesk_table('ad', 'idad', 'ad_id_seq');
ALTER TABLE ad
    ADD COLUMN IF NOT EXISTS nom varchar(100),
    ADD COLUMN IF NOT EXISTS codecle varchar(10),
    ADD COLUMN IF NOT EXISTS codeipi varchar(20),
    ADD COLUMN IF NOT EXISTS coad varchar(20),
    ADD COLUMN IF NOT EXISTS codecae varchar(20),
    ADD COLUMN IF NOT EXISTS isgroupead boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS societede varchar(30),
    ADD COLUMN IF NOT EXISTS societedr varchar(30),
    ADD COLUMN IF NOT EXISTS isheritier boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS bm_isinvoiceable boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS bm_vatrate double precision,
    ADD COLUMN IF NOT EXISTS bm_codecomptable bigint,
    ADD COLUMN IF NOT EXISTS idclient integer,
    ADD COLUMN IF NOT EXISTS issociete boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS decede boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS enanglais boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS controlled boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS isunknown boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS ismajor boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS gereparvesk boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS idimport integer,
    ADD COLUMN IF NOT EXISTS pseudo varchar(100),
    ADD COLUMN IF NOT EXISTS firstname varchar(60),
    ADD COLUMN IF NOT EXISTS lastname varchar(60),
    ADD COLUMN IF NOT EXISTS externalname varchar(60),
    ADD COLUMN IF NOT EXISTS adresse text,
    ADD COLUMN IF NOT EXISTS adr1 varchar(100),
    ADD COLUMN IF NOT EXISTS adr2 varchar(100),
    ADD COLUMN IF NOT EXISTS adr3 varchar(100),
    ADD COLUMN IF NOT EXISTS adr4 varchar(100),
    ADD COLUMN IF NOT EXISTS tel1 varchar(30),
    ADD COLUMN IF NOT EXISTS fax1 varchar(30),
    ADD COLUMN IF NOT EXISTS email varchar(200),
    ADD COLUMN IF NOT EXISTS destinatairepostal varchar(100),
    ADD COLUMN IF NOT EXISTS numsecu varchar(15),
    ADD COLUMN IF NOT EXISTS numtvaintracomm varchar(40),
    ADD COLUMN IF NOT EXISTS codeinterne varchar(30),
    ADD COLUMN IF NOT EXISTS iban varchar(34),
    ADD COLUMN IF NOT EXISTS bic varchar(11),
    ADD COLUMN IF NOT EXISTS anneenaissance integer,
    ADD COLUMN IF NOT EXISTS anneedeces integer,
    ADD COLUMN IF NOT EXISTS idterritoire integer,
    ADD COLUMN IF NOT EXISTS legaldescription text,
    ADD COLUMN IF NOT EXISTS notes text,
    ADD COLUMN IF NOT EXISTS decvoirdetail boolean DEFAULT true,
    ADD COLUMN IF NOT EXISTS decvoirresume boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS decvoirtotrub boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS decvoirtottype boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS calculatestatements boolean DEFAULT true,
    ADD COLUMN IF NOT EXISTS stmt_compactmode boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS hidepctreceived boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS hidesummaryforgroups boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS showcollectedinsummaries boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS hidestatementdetail boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS ispayable boolean DEFAULT true,
    ADD COLUMN IF NOT EXISTS stmt_alwaysshowmastertotals boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS stmt_noautomessages boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS etranger boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS stmt_showfrenchvat boolean DEFAULT true,
    ADD COLUMN IF NOT EXISTS stmt_dispenseretenuetva boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS stmt_dispenseprecompteagessa boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS cachersynthese boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS periodicitedecomptes integer,
    ADD COLUMN IF NOT EXISTS forcedecomptesoc integer,
    ADD COLUMN IF NOT EXISTS stmt_idsociete_forced integer,
    ADD COLUMN IF NOT EXISTS idadapayer integer,
    ADD COLUMN IF NOT EXISTS messagedecompte text,
    ADD COLUMN IF NOT EXISTS libelledecompte varchar(255),
    ADD COLUMN IF NOT EXISTS retenuesource double precision,
    ADD COLUMN IF NOT EXISTS retenuesourcedep double precision,
    ADD COLUMN IF NOT EXISTS retenuesourcedrm double precision,
    ADD COLUMN IF NOT EXISTS specialsplit integer DEFAULT 0,
    ADD COLUMN IF NOT EXISTS nepaspayer boolean,
    ADD COLUMN IF NOT EXISTS preference text,
    ADD COLUMN IF NOT EXISTS trimestre integer,
    ADD COLUMN IF NOT EXISTS nationalite text,
    ADD COLUMN IF NOT EXISTS societe text,
    ADD COLUMN IF NOT EXISTS alias text,
    ADD COLUMN IF NOT EXISTS prochainversement date,
    ADD COLUMN IF NOT EXISTS prochainecessioncreance date,
    ADD COLUMN IF NOT EXISTS ptotalverse double precision,
    ADD COLUMN IF NOT EXISTS ptotalpercu double precision,
    ADD COLUMN IF NOT EXISTS ptotalrembsacem double precision,
    ADD COLUMN IF NOT EXISTS dernierdecomptetraite date,
    ADD COLUMN IF NOT EXISTS idthirdparty integer,
    ADD COLUMN IF NOT EXISTS created timestamp DEFAULT now(),
    ADD COLUMN IF NOT EXISTS creator text DEFAULT SESSION_USER;

SELECT pg_temp.vesk_table('codesad', 'idcodead', 'codesad_id_seq');
ALTER TABLE codesad
    ADD COLUMN IF NOT EXISTS idad integer NOT NULL,
    ADD COLUMN IF NOT EXISTS codetype varchar(10),
    ADD COLUMN IF NOT EXISTS code varchar(20),
    ADD COLUMN IF NOT EXISTS idthirdparty integer,
    ADD COLUMN IF NOT EXISTS ismain boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS idimport integer;
CREATE INDEX IF NOT EXISTS codesad_idad_idx ON codesad (idad);

SELECT pg_temp.vesk_table('oad', 'idoad');
ALTER TABLE oad
    ADD COLUMN IF NOT EXISTS codecle varchar(10),
    ADD COLUMN IF NOT EXISTS cocv varchar(40);

SELECT pg_temp.vesk_table('groupesadlink', 'id_groupesadlink');
ALTER TABLE groupesadlink
    ADD COLUMN IF NOT EXISTS idadgroupe integer NOT NULL,
    ADD COLUMN IF NOT EXISTS idadmembre integer NOT NULL,
    ADD COLUMN IF NOT EXISTS idcontrat integer;
SELECT pg_temp.vesk_constraint('groupesadlink', 'groupesadlink_idadgroupe_idadmembre_key', 'UNIQUE (idadgroupe, idadmembre)');

SELECT pg_temp.vesk_table('deceasedadlinks', 'iddeceasedlink', 'deceasedadlinks_iddeceasedlink_seq');
ALTER TABLE deceasedadlinks
    ADD COLUMN IF NOT EXISTS idaddeceased integer NOT NULL,
    ADD COLUMN IF NOT EXISTS idadalive integer NOT NULL,
    ADD COLUMN IF NOT EXISTS share double precision,
    ADD COLUMN IF NOT EXISTS is_heir boolean DEFAULT true;

SELECT pg_temp.vesk_table('creditsex', 'id_creditex', 'creditsex_id_creditex_seq');
ALTER TABLE creditsex
    ADD COLUMN IF NOT EXISTS datecredit date,
    ADD COLUMN IF NOT EXISTS montant double precision,
    ADD COLUMN IF NOT EXISTS libelle varchar(200),
    ADD COLUMN IF NOT EXISTS idad integer,
    ADD COLUMN IF NOT EXISTS idsociete integer,
    ADD COLUMN IF NOT EXISTS isnet boolean DEFAULT false;

SELECT pg_temp.vesk_table('payments', 'idpayment', 'payments_idpayment_seq');
ALTER TABLE payments
    ADD COLUMN IF NOT EXISTS idad integer NOT NULL,
    ADD COLUMN IF NOT EXISTS idsociete integer NOT NULL,
    ADD COLUMN IF NOT EXISTS paymentdate date,
    ADD COLUMN IF NOT EXISTS description varchar(200),
    ADD COLUMN IF NOT EXISTS amount double precision NOT NULL,
    ADD COLUMN IF NOT EXISTS dateinperiod date NOT NULL;

SELECT pg_temp.vesk_table('soldes', 'idsolde', 'comptes_id_seq');
ALTER TABLE soldes
    ADD COLUMN IF NOT EXISTS idsociete integer,
    ADD COLUMN IF NOT EXISTS idad integer,
    ADD COLUMN IF NOT EXISTS oldbalance double precision,
    ADD COLUMN IF NOT EXISTS date_closingperiod date,
    ADD COLUMN IF NOT EXISTS soldenet double precision,
    ADD COLUMN IF NOT EXISTS date_calculation timestamp,
    ADD COLUMN IF NOT EXISTS date_onstatement date,
    ADD COLUMN IF NOT EXISTS date_min date,
    ADD COLUMN IF NOT EXISTS date_max date,
    ADD COLUMN IF NOT EXISTS statementsubtitle varchar(60),
    ADD COLUMN IF NOT EXISTS newbalance double precision,
    ADD COLUMN IF NOT EXISTS amountrights double precision,
    ADD COLUMN IF NOT EXISTS amountrights_master double precision,
    ADD COLUMN IF NOT EXISTS amountcreditsex double precision,
    ADD COLUMN IF NOT EXISTS uc_gross numeric(18,4),
    ADD COLUMN IF NOT EXISTS uc_grossmaster numeric(18,4),
    ADD COLUMN IF NOT EXISTS uc_net numeric(18,4),
    ADD COLUMN IF NOT EXISTS emailsent timestamp,
    ADD COLUMN IF NOT EXISTS notes text,
    ADD COLUMN IF NOT EXISTS statementnumber varchar(30),
    ADD COLUMN IF NOT EXISTS laststatementnet double precision,
    ADD COLUMN IF NOT EXISTS postponed_gross_master double precision,
    ADD COLUMN IF NOT EXISTS grossamountearnedexternally double precision;

SELECT pg_temp.vesk_table('reglements', 'idreglement');
ALTER TABLE reglements ADD COLUMN IF NOT EXISTS idad integer;

-- ---------------------------------------------------------------------------
-- Contracts and general agreements

SELECT pg_temp.vesk_table('contrats', 'idcontrat', 'contrats_idcontrat_seq');
ALTER TABLE contrats
    ADD COLUMN IF NOT EXISTS libelle varchar(100),
    ADD COLUMN IF NOT EXISTS codezp varchar(40),
    ADD COLUMN IF NOT EXISTS idtypecontrat integer NOT NULL DEFAULT 1,
    ADD COLUMN IF NOT EXISTS territoire varchar(255),
    ADD COLUMN IF NOT EXISTS idcountrygroup integer,
    ADD COLUMN IF NOT EXISTS datedebut date,
    ADD COLUMN IF NOT EXISTS datefin date,
    ADD COLUMN IF NOT EXISTS etage integer NOT NULL DEFAULT 1,
    ADD COLUMN IF NOT EXISTS idsociete integer,
    ADD COLUMN IF NOT EXISTS idadgest integer,
    ADD COLUMN IF NOT EXISTS notes text,
    ADD COLUMN IF NOT EXISTS collectacmechshares boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS preferredforusa boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS alsoglobal boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS codeclegest varchar(10),
    ADD COLUMN IF NOT EXISTS nivdec integer,
    ADD COLUMN IF NOT EXISTS isactive boolean DEFAULT true,
    ADD COLUMN IF NOT EXISTS created timestamp DEFAULT now(),
    ADD COLUMN IF NOT EXISTS creator text DEFAULT SESSION_USER;

SELECT pg_temp.vesk_table('ctract', 'idctract', 'ctract_idctract_seq');
ALTER TABLE ctract
    ADD COLUMN IF NOT EXISTS idcontrat integer NOT NULL,
    ADD COLUMN IF NOT EXISTS isassignor boolean NOT NULL DEFAULT false,
    ADD COLUMN IF NOT EXISTS idad integer,
    ADD COLUMN IF NOT EXISTS idclient integer,
    ADD COLUMN IF NOT EXISTS copubshare double precision,
    ADD COLUMN IF NOT EXISTS created timestamp DEFAULT now(),
    ADD COLUMN IF NOT EXISTS creator text DEFAULT SESSION_USER;

SELECT pg_temp.vesk_table('ctractorspros', 'idctractorpro');
ALTER TABLE ctractorspros
    ADD COLUMN IF NOT EXISTS idcontrat integer NOT NULL,
    ADD COLUMN IF NOT EXISTS idsprd integer NOT NULL,
    ADD COLUMN IF NOT EXISTS include boolean DEFAULT true;

SELECT pg_temp.vesk_table('ctractspec', 'idctractspec', 'ctractspec_idctractspec_seq');
ALTER TABLE ctractspec
    ADD COLUMN IF NOT EXISTS idcontrat integer NOT NULL,
    ADD COLUMN IF NOT EXISTS idad integer NOT NULL;

SELECT pg_temp.vesk_table('extcg', 'idcg', 'extcg_idcg_seq');
ALTER TABLE extcg
    ADD COLUMN IF NOT EXISTS code varchar(20),
    ADD COLUMN IF NOT EXISTS datedebut date,
    ADD COLUMN IF NOT EXISTS datedefin date,
    ADD COLUMN IF NOT EXISTS isactive boolean DEFAULT true,
    ADD COLUMN IF NOT EXISTS cwr_agreementtype varchar(2) DEFAULT 'PG',
    ADD COLUMN IF NOT EXISTS idsprd integer NOT NULL,
    ADD COLUMN IF NOT EXISTS idadcedant integer,
    ADD COLUMN IF NOT EXISTS idadcessionnaire integer,
    ADD COLUMN IF NOT EXISTS codeced varchar(15),
    ADD COLUMN IF NOT EXISTS nomced varchar(40),
    ADD COLUMN IF NOT EXISTS codecess varchar(15),
    ADD COLUMN IF NOT EXISTS nomcess varchar(40),
    ADD COLUMN IF NOT EXISTS datedeb varchar(8),
    ADD COLUMN IF NOT EXISTS datefin varchar(8),
    ADD COLUMN IF NOT EXISTS shareperf double precision,
    ADD COLUMN IF NOT EXISTS sharemech double precision,
    ADD COLUMN IF NOT EXISTS idcountrygroup integer,
    ADD COLUMN IF NOT EXISTS cancollectcamechshare boolean DEFAULT true,
    ADD COLUMN IF NOT EXISTS ratioperf double precision DEFAULT 100.0,
    ADD COLUMN IF NOT EXISTS ratiomech double precision DEFAULT 100.0,
    ADD COLUMN IF NOT EXISTS ratiosync double precision DEFAULT 100.0;

-- ---------------------------------------------------------------------------
-- Share chains and royalty rates

SELECT pg_temp.vesk_table('copyrightad', 'idcopyright', 'copyrightad_id_seq');
ALTER TABLE copyrightad
    ADD COLUMN IF NOT EXISTS idoeu integer NOT NULL,
    ADD COLUMN IF NOT EXISTS idad integer,
    ADD COLUMN IF NOT EXISTS role varchar(3),
    ADD COLUMN IF NOT EXISTS lettrage varchar(2),
    ADD COLUMN IF NOT EXISTS iscontrolled boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS iscoedmanager boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS perfowned double precision DEFAULT 0,
    ADD COLUMN IF NOT EXISTS mechowned double precision DEFAULT 0,
    ADD COLUMN IF NOT EXISTS syncowned double precision DEFAULT 0,
    ADD COLUMN IF NOT EXISTS perfcoll double precision DEFAULT 0,
    ADD COLUMN IF NOT EXISTS mechcoll double precision DEFAULT 0,
    ADD COLUMN IF NOT EXISTS synccoll double precision DEFAULT 0,
    ADD COLUMN IF NOT EXISTS qpdepsacem double precision DEFAULT 0,
    ADD COLUMN IF NOT EXISTS qpdrmsacem double precision DEFAULT 0,
    ADD COLUMN IF NOT EXISTS qpphonosacem double precision DEFAULT 0,
    ADD COLUMN IF NOT EXISTS qpspecialsplitrate double precision DEFAULT 0,
    ADD COLUMN IF NOT EXISTS idcg integer,
    ADD COLUMN IF NOT EXISTS tisn integer,
    ADD COLUMN IF NOT EXISTS idthirdparty integer,
    ADD COLUMN IF NOT EXISTS idterritoire integer,
    ADD COLUMN IF NOT EXISTS droitsreserves boolean,
    ADD COLUMN IF NOT EXISTS avanceinitiale double precision,
    ADD COLUMN IF NOT EXISTS ediacompteauteur boolean,
    ADD COLUMN IF NOT EXISTS parent integer,
    ADD COLUMN IF NOT EXISTS tmpmatchparent varchar(50),
    ADD COLUMN IF NOT EXISTS idimport integer,
    ADD COLUMN IF NOT EXISTS licences_lettrage varchar(1),
    ADD COLUMN IF NOT EXISTS soused_lettrage varchar(1),
    ADD COLUMN IF NOT EXISTS licences_gerecoed boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS soused_gerecoed boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS created timestamp DEFAULT now(),
    ADD COLUMN IF NOT EXISTS creator text DEFAULT SESSION_USER;
CREATE INDEX IF NOT EXISTS copyrightad_idoeu_idx ON copyrightad (idoeu);
CREATE INDEX IF NOT EXISTS copyrightad_idad_idx ON copyrightad (idad);

SELECT pg_temp.vesk_table('dynconditions', 'iddyncondition', 'dynconditions_iddyncondition_seq');
ALTER TABLE dynconditions
    ADD COLUMN IF NOT EXISTS name varchar(200) NOT NULL DEFAULT '',
    ADD COLUMN IF NOT EXISTS tablename varchar(200) DEFAULT 'rights',
    ADD COLUMN IF NOT EXISTS primarykey varchar(200) DEFAULT 'idright';

SELECT pg_temp.vesk_table('dyncondfields', 'iddyncondfield', 'dyncondfields_iddyncondfield_seq');
ALTER TABLE dyncondfields
    ADD COLUMN IF NOT EXISTS iddyncondition integer NOT NULL,
    ADD COLUMN IF NOT EXISTS fieldname text,
    ADD COLUMN IF NOT EXISTS condop text,
    ADD COLUMN IF NOT EXISTS value1 text,
    ADD COLUMN IF NOT EXISTS value2 text,
    ADD COLUMN IF NOT EXISTS nullvalue text,
    ADD COLUMN IF NOT EXISTS jointotable text,
    ADD COLUMN IF NOT EXISTS jointofield text,
    ADD COLUMN IF NOT EXISTS joinfield text;

SELECT pg_temp.vesk_table('royaltiesad', 'idroyalty', 'royaltiesad_id_seq');
ALTER TABLE royaltiesad
    ADD COLUMN IF NOT EXISTS idoeu integer,
    ADD COLUMN IF NOT EXISTS idcontrat integer,
    ADD COLUMN IF NOT EXISTS idad integer,
    ADD COLUMN IF NOT EXISTS qpdep double precision,
    ADD COLUMN IF NOT EXISTS qpdrm double precision,
    ADD COLUMN IF NOT EXISTS qpphono double precision,
    ADD COLUMN IF NOT EXISTS qpdivers double precision,
    ADD COLUMN IF NOT EXISTS qpetranger double precision,
    ADD COLUMN IF NOT EXISTS qppartitions double precision,
    ADD COLUMN IF NOT EXISTS qprecueils double precision,
    ADD COLUMN IF NOT EXISTS qplicences double precision,
    ADD COLUMN IF NOT EXISTS qpetdep double precision,
    ADD COLUMN IF NOT EXISTS qpetdrm double precision,
    ADD COLUMN IF NOT EXISTS qpetphono double precision,
    ADD COLUMN IF NOT EXISTS qpetdivers double precision,
    ADD COLUMN IF NOT EXISTS qpetpartitions double precision,
    ADD COLUMN IF NOT EXISTS qpetrecueils double precision,
    ADD COLUMN IF NOT EXISTS qpetlicences double precision,
    ADD COLUMN IF NOT EXISTS qpautre1 double precision,
    ADD COLUMN IF NOT EXISTS qpautre2 double precision,
    ADD COLUMN IF NOT EXISTS qpautre3 double precision,
    ADD COLUMN IF NOT EXISTS qpautre4 double precision,
    ADD COLUMN IF NOT EXISTS qpautre5 double precision,
    ADD COLUMN IF NOT EXISTS qpmaster double precision,
    ADD COLUMN IF NOT EXISTS qpvoisins double precision,
    ADD COLUMN IF NOT EXISTS baseredevance double precision DEFAULT 100,
    ADD COLUMN IF NOT EXISTS controllingsoc integer,
    ADD COLUMN IF NOT EXISTS copyrightratesforsplit integer,
    ADD COLUMN IF NOT EXISTS iddyncondition integer,
    ADD COLUMN IF NOT EXISTS negatecondition boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS idstyle integer,
    ADD COLUMN IF NOT EXISTS idthirdparty integer,
    ADD COLUMN IF NOT EXISTS adorigine varchar(9),
    ADD COLUMN IF NOT EXISTS adapayer varchar(9),
    ADD COLUMN IF NOT EXISTS paysorigine integer,
    ADD COLUMN IF NOT EXISTS tauxmin double precision,
    ADD COLUMN IF NOT EXISTS tauxmax double precision,
    ADD COLUMN IF NOT EXISTS condition_pays_dd varchar(40),
    ADD COLUMN IF NOT EXISTS idimport integer,
    ADD COLUMN IF NOT EXISTS created timestamp DEFAULT now(),
    ADD COLUMN IF NOT EXISTS creator text DEFAULT SESSION_USER;
SELECT pg_temp.vesk_constraint('royaltiesad', 'royaltiesad_adorigine_check', $c$CHECK (adorigine ~ '^[0-9]{9}$')$c$);
SELECT pg_temp.vesk_constraint('royaltiesad', 'royaltiesad_adapayer_check', $c$CHECK (adapayer ~ '^[0-9]{9}$')$c$);
SELECT pg_temp.vesk_constraint('royaltiesad', 'royaltiesad_copyrightratesforsplit_check', 'CHECK (copyrightratesforsplit BETWEEN 1 AND 10)');
CREATE INDEX IF NOT EXISTS royaltiesad_idoeu_idx ON royaltiesad (idoeu);
CREATE INDEX IF NOT EXISTS royaltiesad_idcontrat_idx ON royaltiesad (idcontrat);

-- ---------------------------------------------------------------------------
-- Royalty lines

SELECT pg_temp.vesk_table('rights', 'idright');
ALTER TABLE rights
    ADD COLUMN IF NOT EXISTS idimport integer,
    ADD COLUMN IF NOT EXISTS idoeu integer,
    ADD COLUMN IF NOT EXISTS idtypeofright integer,
    ADD COLUMN IF NOT EXISTS idcodeoeuvre integer,
    ADD COLUMN IF NOT EXISTS id_recueil integer,
    ADD COLUMN IF NOT EXISTS idterritoire integer,
    ADD COLUMN IF NOT EXISTS idgroupe integer,
    ADD COLUMN IF NOT EXISTS idbmdoc integer,
    ADD COLUMN IF NOT EXISTS created timestamp DEFAULT now(),
    ADD COLUMN IF NOT EXISTS creator text DEFAULT SESSION_USER,
    ADD COLUMN IF NOT EXISTS date_paid date,
    ADD COLUMN IF NOT EXISTS date_origin date,
    ADD COLUMN IF NOT EXISTS typeofrights_text varchar(60),
    ADD COLUMN IF NOT EXISTS amountgenerated double precision,
    ADD COLUMN IF NOT EXISTS amountcollected double precision,
    ADD COLUMN IF NOT EXISTS amountpaid double precision,
    ADD COLUMN IF NOT EXISTS amountpaidincurrency double precision,
    ADD COLUMN IF NOT EXISTS sharecollected double precision,
    ADD COLUMN IF NOT EXISTS sharepaid double precision,
    ADD COLUMN IF NOT EXISTS tisn integer,
    ADD COLUMN IF NOT EXISTS source varchar(200),
    ADD COLUMN IF NOT EXISTS qty integer,
    ADD COLUMN IF NOT EXISTS currency varchar(4),
    ADD COLUMN IF NOT EXISTS country_text varchar(40),
    ADD COLUMN IF NOT EXISTS songbookname varchar(40),
    ADD COLUMN IF NOT EXISTS notes varchar(80),
    ADD COLUMN IF NOT EXISTS accountname varchar(100),
    ADD COLUMN IF NOT EXISTS accountcode varchar(30),
    ADD COLUMN IF NOT EXISTS accountpaidname varchar(100),
    ADD COLUMN IF NOT EXISTS accountpaidcode varchar(30),
    ADD COLUMN IF NOT EXISTS title varchar(200),
    ADD COLUMN IF NOT EXISTS authors varchar(200),
    ADD COLUMN IF NOT EXISTS recordref varchar(50),
    ADD COLUMN IF NOT EXISTS filmtitle varchar(200),
    ADD COLUMN IF NOT EXISTS episodetitle varchar(200),
    ADD COLUMN IF NOT EXISTS concertdate date,
    ADD COLUMN IF NOT EXISTS concerthall varchar(200),
    ADD COLUMN IF NOT EXISTS tourname varchar(200),
    ADD COLUMN IF NOT EXISTS code varchar(50),
    ADD COLUMN IF NOT EXISTS codetype varchar(10),
    ADD COLUMN IF NOT EXISTS code2 varchar(40),
    ADD COLUMN IF NOT EXISTS codetype2 varchar(10),
    ADD COLUMN IF NOT EXISTS code3 varchar(40),
    ADD COLUMN IF NOT EXISTS codetype3 varchar(10),
    ADD COLUMN IF NOT EXISTS linenumber integer,
    ADD COLUMN IF NOT EXISTS tabname varchar(100),
    ADD COLUMN IF NOT EXISTS debuginfo varchar(50),
    ADD COLUMN IF NOT EXISTS tmpzoneid varchar(200),
    ADD COLUMN IF NOT EXISTS sacem_cocv varchar(12),
    ADD COLUMN IF NOT EXISTS sacem_numrepart integer,
    ADD COLUMN IF NOT EXISTS sacem_repartorigine integer,
    ADD COLUMN IF NOT EXISTS sacem_indicatifordre varchar(2),
    ADD COLUMN IF NOT EXISTS sacem_coderubrique varchar(4),
    ADD COLUMN IF NOT EXISTS sacem_typerepart integer,
    ADD COLUMN IF NOT EXISTS sacem_titrefilm varchar(25),
    ADD COLUMN IF NOT EXISTS sacem_codecompo varchar(9),
    ADD COLUMN IF NOT EXISTS sacem_adapayer varchar(9),
    ADD COLUMN IF NOT EXISTS sacem_adorigine varchar(9),
    ADD COLUMN IF NOT EXISTS sacem_nomadorigine varchar(25),
    ADD COLUMN IF NOT EXISTS sacem_rubnom varchar(30),
    ADD COLUMN IF NOT EXISTS sacem_rubabr varchar(5),
    ADD COLUMN IF NOT EXISTS sacem_rubdedr varchar(1),
    ADD COLUMN IF NOT EXISTS sacem_rubcolfeuillet varchar(1),
    ADD COLUMN IF NOT EXISTS sacem_rubcontrcentr varchar(1),
    ADD COLUMN IF NOT EXISTS sacem_rubcodetab varchar(3),
    ADD COLUMN IF NOT EXISTS sacem_rubcodesstab varchar(3),
    ADD COLUMN IF NOT EXISTS sacem_rubrsrvsacem varchar(9),
    ADD COLUMN IF NOT EXISTS sacem_paysorigine integer,
    ADD COLUMN IF NOT EXISTS sacem_depqpadapayer double precision,
    ADD COLUMN IF NOT EXISTS sacem_drmqpadapayer double precision,
    ADD COLUMN IF NOT EXISTS sacem_felix_famille varchar(10),
    ADD COLUMN IF NOT EXISTS sacem_felix_typeutil varchar(10),
    ADD COLUMN IF NOT EXISTS sacem_felix_codeutil varchar(10),
    ADD COLUMN IF NOT EXISTS sacem_felix_origedit varchar(2),
    ADD COLUMN IF NOT EXISTS sacem_distributioncategory integer,
    ADD COLUMN IF NOT EXISTS sacem_societedrm varchar(3),
    ADD COLUMN IF NOT EXISTS sacem_producteur varchar(3),
    ADD COLUMN IF NOT EXISTS sacem_marque varchar(3),
    ADD COLUMN IF NOT EXISTS sacem_pays varchar(2),
    ADD COLUMN IF NOT EXISTS sacem_licence double precision,
    ADD COLUMN IF NOT EXISTS sacem_refprefixe varchar(10),
    ADD COLUMN IF NOT EXISTS sacem_refsuffixe varchar(8),
    ADD COLUMN IF NOT EXISTS sacem_genre varchar(3),
    ADD COLUMN IF NOT EXISTS sacem_ef varchar(1),
    ADD COLUMN IF NOT EXISTS sacem_perception integer,
    ADD COLUMN IF NOT EXISTS sacem_isremboursement boolean,
    ADD COLUMN IF NOT EXISTS sacem_periode varchar(3),
    ADD COLUMN IF NOT EXISTS sacem_groupead varchar(2),
    ADD COLUMN IF NOT EXISTS sacem_iscentralisation boolean,
    ADD COLUMN IF NOT EXISTS sacem_iswc varchar(11),
    ADD COLUMN IF NOT EXISTS sacem_creator1_role varchar(3),
    ADD COLUMN IF NOT EXISTS sacem_creator1_name varchar(40),
    ADD COLUMN IF NOT EXISTS sacem_creator1_ipi varchar(11),
    ADD COLUMN IF NOT EXISTS sacem_creator2_role varchar(3),
    ADD COLUMN IF NOT EXISTS sacem_creator2_name varchar(40),
    ADD COLUMN IF NOT EXISTS sacem_creator2_ipi varchar(11),
    ADD COLUMN IF NOT EXISTS sacem_creator3_role varchar(3),
    ADD COLUMN IF NOT EXISTS sacem_creator3_name varchar(40),
    ADD COLUMN IF NOT EXISTS sacem_creator3_ipi varchar(11),
    ADD COLUMN IF NOT EXISTS sacem_disque_isrc varchar(12),
    ADD COLUMN IF NOT EXISTS sacem_disque_codedisque varchar(8),
    ADD COLUMN IF NOT EXISTS sacem_disque_codebarreean varchar(13),
    ADD COLUMN IF NOT EXISTS sacem_disque_nomproducteurdisque varchar(40),
    ADD COLUMN IF NOT EXISTS sacem_disque_libellemarque varchar(40),
    ADD COLUMN IF NOT EXISTS sacem_disque_titredisque varchar(50),
    ADD COLUMN IF NOT EXISTS sacem_av_isan varchar(16),
    ADD COLUMN IF NOT EXISTS sacem_av_genreoeuvre varchar(3),
    ADD COLUMN IF NOT EXISTS sacem_av_categorieoeuvre varchar(1),
    ADD COLUMN IF NOT EXISTS sacem_av_nomproducteur varchar(40),
    ADD COLUMN IF NOT EXISTS sacem_av_anneeprod varchar(4),
    ADD COLUMN IF NOT EXISTS sacem_av_nomrealisateur varchar(40),
    ADD COLUMN IF NOT EXISTS sacem_av_interprete varchar(40),
    ADD COLUMN IF NOT EXISTS sacem_av_paysorigine varchar(3),
    ADD COLUMN IF NOT EXISTS sacem_av_titreoriginal varchar(60),
    ADD COLUMN IF NOT EXISTS sacem_av_titrelocal varchar(60),
    ADD COLUMN IF NOT EXISTS sacem_av_titreoriginalepisode varchar(60),
    ADD COLUMN IF NOT EXISTS sacem_av_titrelocalepisode varchar(60),
    ADD COLUMN IF NOT EXISTS sacem_av_numeroproducteurepisode varchar(15),
    ADD COLUMN IF NOT EXISTS sacem_av_numerosocieteepisode varchar(15),
    ADD COLUMN IF NOT EXISTS sacem_av_dureetotaleoeuvre varchar(6),
    ADD COLUMN IF NOT EXISTS sacem_av_dureetotalemusique varchar(6),
    ADD COLUMN IF NOT EXISTS sacem_av_dureetotalemusiqueprotegee varchar(6),
    ADD COLUMN IF NOT EXISTS sacem_av_dureeoeuvre varchar(6),
    ADD COLUMN IF NOT EXISTS sacem_av_version varchar(3),
    ADD COLUMN IF NOT EXISTS sacem_av_codefilmsacem varchar(12),
    ADD COLUMN IF NOT EXISTS familyofrights_text varchar(60),
    ADD COLUMN IF NOT EXISTS idfamilyofrights integer,
    ADD COLUMN IF NOT EXISTS sacem_issample boolean,
    ADD COLUMN IF NOT EXISTS idthirdparty integer,
    ADD COLUMN IF NOT EXISTS idtag integer,
    ADD COLUMN IF NOT EXISTS date_paid_initial date,
    ADD COLUMN IF NOT EXISTS songbook_text varchar(150),
    ADD COLUMN IF NOT EXISTS sacem_tor_role varchar(3),
    ADD COLUMN IF NOT EXISTS sacem_tauxfrais double precision,
    ADD COLUMN IF NOT EXISTS sacem_montantfrais double precision,
    ADD COLUMN IF NOT EXISTS sacem_libelleoffregroupee varchar(10),
    ADD COLUMN IF NOT EXISTS sacem_libelleoffrecommerciale varchar(80),
    ADD COLUMN IF NOT EXISTS sacem_offrereferenceechezdiffuseur varchar(12),
    ADD COLUMN IF NOT EXISTS sacem_offregratuite boolean,
    ADD COLUMN IF NOT EXISTS sacem_raisonsocialeutilisateur varchar(50),
    ADD COLUMN IF NOT EXISTS sacem_paysfiscal integer,
    ADD COLUMN IF NOT EXISTS sacem_cdemandat varchar(20),
    ADD COLUMN IF NOT EXISTS sacem_distributioncategoryorigine integer,
    ADD COLUMN IF NOT EXISTS sacem_diffuseurorigine varchar(30),
    ADD COLUMN IF NOT EXISTS sacem_nombrepoint double precision,
    ADD COLUMN IF NOT EXISTS sacem_codegenrevalorisation integer,
    ADD COLUMN IF NOT EXISTS sacem_genrediffusion varchar(3),
    ADD COLUMN IF NOT EXISTS sacem_dureediffusion varchar(10),
    ADD COLUMN IF NOT EXISTS sacem_codeoeuvreexterne varchar(50),
    ADD COLUMN IF NOT EXISTS sacem_numerosaison integer,
    ADD COLUMN IF NOT EXISTS sacem_numeroepisode integer,
    ADD COLUMN IF NOT EXISTS sacem_pubid varchar(28),
    ADD COLUMN IF NOT EXISTS sacem_marqueproduitpublicitaire varchar(50),
    ADD COLUMN IF NOT EXISTS sacem_nomproduitpublicitaire varchar(50),
    ADD COLUMN IF NOT EXISTS sacem_identifiantcnc varchar(25),
    ADD COLUMN IF NOT EXISTS sacem_parmusicalelitteraire varchar(1),
    ADD COLUMN IF NOT EXISTS sacem_ide12produit varchar(12),
    ADD COLUMN IF NOT EXISTS sacem_ide12composant varchar(12),
    ADD COLUMN IF NOT EXISTS sacem_genrecomposant varchar(3),
    ADD COLUMN IF NOT EXISTS sacem_codecontrat varchar(10),
    ADD COLUMN IF NOT EXISTS sacem_libellecontrat varchar(60),
    ADD COLUMN IF NOT EXISTS sacem_naturecontrat varchar(10),
    ADD COLUMN IF NOT EXISTS sacem_typecontrat varchar(10),
    ADD COLUMN IF NOT EXISTS sacem_titreproduit varchar(60),
    ADD COLUMN IF NOT EXISTS sacem_numerodemandeautorisation varchar(12),
    ADD COLUMN IF NOT EXISTS sacem_datedemandeautorisation date,
    ADD COLUMN IF NOT EXISTS sacem_concertdate2 date,
    ADD COLUMN IF NOT EXISTS sacem_concertcodepostal varchar(5),
    ADD COLUMN IF NOT EXISTS sacem_concertville varchar(5),
    ADD COLUMN IF NOT EXISTS sacem_numeroprogrammetype varchar(12),
    ADD COLUMN IF NOT EXISTS sacem_genreprogrammetype varchar(2),
    ADD COLUMN IF NOT EXISTS sacem_numeroprogrammeeliza varchar(12),
    ADD COLUMN IF NOT EXISTS sacem_sallesmac boolean,
    ADD COLUMN IF NOT EXISTS sacem_titreseance varchar(30),
    ADD COLUMN IF NOT EXISTS sacem_nominterpretseance varchar(30),
    ADD COLUMN IF NOT EXISTS sacem_cdetypeprogramme varchar(10),
    ADD COLUMN IF NOT EXISTS sacem_motifprogramme varchar(10),
    ADD COLUMN IF NOT EXISTS sacem_typerepart_v5 varchar(1),
    ADD COLUMN IF NOT EXISTS sacem_rubrique4car varchar(6),
    ADD COLUMN IF NOT EXISTS label varchar(50),
    ADD COLUMN IF NOT EXISTS recordtitle varchar(80),
    ADD COLUMN IF NOT EXISTS usage varchar(40),
    ADD COLUMN IF NOT EXISTS sacem_codefilm varchar(12),
    ADD COLUMN IF NOT EXISTS worg varchar(1),
    ADD COLUMN IF NOT EXISTS hub varchar(50),
    ADD COLUMN IF NOT EXISTS sacem_numerodaffaire varchar(10),
    ADD COLUMN IF NOT EXISTS paysorigine integer,
    ADD COLUMN IF NOT EXISTS producteur varchar(3),
    ADD COLUMN IF NOT EXISTS devise varchar(4);
CREATE INDEX IF NOT EXISTS rights_idoeu_idx ON rights (idoeu);
CREATE INDEX IF NOT EXISTS rights_idimport_idx ON rights (idimport);

-- Matching tables of the royalty import (one row per payer and text).
SELECT pg_temp.vesk_table('corresptypesdroits', 'idcorresptypesdroits');
ALTER TABLE corresptypesdroits
    ADD COLUMN IF NOT EXISTS idthirdparty integer,
    ADD COLUMN IF NOT EXISTS libelle varchar(200),
    ADD COLUMN IF NOT EXISTS idtypevesk integer,
    ADD COLUMN IF NOT EXISTS token varchar(200);
SELECT pg_temp.vesk_table('correspfamilies', 'idcorrespfamily');
ALTER TABLE correspfamilies
    ADD COLUMN IF NOT EXISTS idthirdparty integer,
    ADD COLUMN IF NOT EXISTS familyofrights_text varchar(200),
    ADD COLUMN IF NOT EXISTS idfamilyofrights integer;
SELECT pg_temp.vesk_table('corresppays', 'idcorresppays');
ALTER TABLE corresppays
    ADD COLUMN IF NOT EXISTS idthirdparty integer,
    ADD COLUMN IF NOT EXISTS libellepays varchar(200),
    ADD COLUMN IF NOT EXISTS idterritoire integer;
SELECT pg_temp.vesk_table('codes', 'idcode');
ALTER TABLE codes
    ADD COLUMN IF NOT EXISTS codetype varchar(10),
    ADD COLUMN IF NOT EXISTS idthirdparty integer,
    ADD COLUMN IF NOT EXISTS title varchar(200),
    ADD COLUMN IF NOT EXISTS idgroupe integer;

-- Distributions of the society, as received (never audited).
SELECT pg_temp.vesk_table('repartdg', 'idrepartdg');
ALTER TABLE repartdg
    ADD COLUMN IF NOT EXISTS idimport integer,
    ADD COLUMN IF NOT EXISTS cocv varchar(12),
    ADD COLUMN IF NOT EXISTS titreoeuvre varchar(100),
    ADD COLUMN IF NOT EXISTS codead varchar(9),
    ADD COLUMN IF NOT EXISTS adorigine varchar(9),
    ADD COLUMN IF NOT EXISTS numrepart integer,
    ADD COLUMN IF NOT EXISTS repartorigine integer,
    ADD COLUMN IF NOT EXISTS typerepart integer,
    ADD COLUMN IF NOT EXISTS rubrique varchar(4),
    ADD COLUMN IF NOT EXISTS rubnom varchar(50),
    ADD COLUMN IF NOT EXISTS indicatifordre varchar(2),
    ADD COLUMN IF NOT EXISTS codefilm varchar(12),
    ADD COLUMN IF NOT EXISTS titrefilm varchar(25),
    ADD COLUMN IF NOT EXISTS felix_famille varchar(10),
    ADD COLUMN IF NOT EXISTS montantdep double precision,
    ADD COLUMN IF NOT EXISTS montantdrm double precision;
SELECT pg_temp.vesk_table('repartphono', 'idrepartphono');
ALTER TABLE repartphono
    ADD COLUMN IF NOT EXISTS idimport integer,
    ADD COLUMN IF NOT EXISTS cocv varchar(12),
    ADD COLUMN IF NOT EXISTS adapayer varchar(9),
    ADD COLUMN IF NOT EXISTS refprefixe varchar(10),
    ADD COLUMN IF NOT EXISTS refsuffixe varchar(8),
    ADD COLUMN IF NOT EXISTS qte integer,
    ADD COLUMN IF NOT EXISTS montant double precision,
    ADD COLUMN IF NOT EXISTS numrepart integer,
    ADD COLUMN IF NOT EXISTS repartorigine integer,
    ADD COLUMN IF NOT EXISTS typerepart integer,
    ADD COLUMN IF NOT EXISTS rubrique varchar(4),
    ADD COLUMN IF NOT EXISTS rubnom varchar(50);
SELECT pg_temp.vesk_table('droitsdirects', 'iddroitdirect');
ALTER TABLE droitsdirects ADD COLUMN IF NOT EXISTS idimport integer;

-- Work tables of the statement computation (never audited).
SELECT pg_temp.vesk_table('zdroits', 'idzdroits');
ALTER TABLE zdroits
    ADD COLUMN IF NOT EXISTS idright integer,
    ADD COLUMN IF NOT EXISTS idoeu integer,
    ADD COLUMN IF NOT EXISTS idimport integer,
    ADD COLUMN IF NOT EXISTS montant double precision,
    ADD COLUMN IF NOT EXISTS devise varchar(4),
    ADD COLUMN IF NOT EXISTS typedroits integer,
    ADD COLUMN IF NOT EXISTS date_paid date,
    ADD COLUMN IF NOT EXISTS date_paid_initial date,
    ADD COLUMN IF NOT EXISTS accountcode varchar(30),
    ADD COLUMN IF NOT EXISTS accountpaidcode varchar(30),
    ADD COLUMN IF NOT EXISTS idterritoire integer,
    ADD COLUMN IF NOT EXISTS qte integer,
    ADD COLUMN IF NOT EXISTS idfamilyofrights integer,
    ADD COLUMN IF NOT EXISTS qprecue double precision,
    ADD COLUMN IF NOT EXISTS provenance varchar(200),
    ADD COLUMN IF NOT EXISTS filmtitle varchar(200),
    ADD COLUMN IF NOT EXISTS episodetitle varchar(200),
    ADD COLUMN IF NOT EXISTS refalbum varchar(50),
    ADD COLUMN IF NOT EXISTS idthirdparty integer,
    ADD COLUMN IF NOT EXISTS libelle1 varchar(200),
    ADD COLUMN IF NOT EXISTS libelle2 varchar(200),
    ADD COLUMN IF NOT EXISTS dateorigine date;
SELECT pg_temp.vesk_table('zquoteparts', 'idzquotepart');
ALTER TABLE zquoteparts
    ADD COLUMN IF NOT EXISTS idzdroits integer,
    ADD COLUMN IF NOT EXISTS idoeu integer,
    ADD COLUMN IF NOT EXISTS idad integer,
    ADD COLUMN IF NOT EXISTS idsoc integer,
    ADD COLUMN IF NOT EXISTS selectedqp double precision,
    ADD COLUMN IF NOT EXISTS baseredevance double precision,
    ADD COLUMN IF NOT EXISTS idroy integer,
    ADD COLUMN IF NOT EXISTS comesfrom text,
    ADD COLUMN IF NOT EXISTS poids2 double precision;

-- ---------------------------------------------------------------------------
-- Quotes and invoices

SELECT pg_temp.vesk_table('bmactivities', 'idbmactivity');
ALTER TABLE bmactivities
    ADD COLUMN IF NOT EXISTS description varchar(100),
    ADD COLUMN IF NOT EXISTS doctitle varchar(200),
    ADD COLUMN IF NOT EXISTS created timestamp DEFAULT now(),
    ADD COLUMN IF NOT EXISTS creator text DEFAULT SESSION_USER;

SELECT pg_temp.vesk_table('bmactproperties', 'idbmactproperty');
ALTER TABLE bmactproperties
    ADD COLUMN IF NOT EXISTS idbmactivity integer,
    ADD COLUMN IF NOT EXISTS description varchar(100),
    ADD COLUMN IF NOT EXISTS listname varchar(40),
    ADD COLUMN IF NOT EXISTS sortorder integer,
    ADD COLUMN IF NOT EXISTS created timestamp DEFAULT now(),
    ADD COLUMN IF NOT EXISTS creator text DEFAULT SESSION_USER;

SELECT pg_temp.vesk_table('bmacttemplates', 'idbmacttemplate');
ALTER TABLE bmacttemplates
    ADD COLUMN IF NOT EXISTS idbmactivity integer,
    ADD COLUMN IF NOT EXISTS iddocumenttemplate integer,
    ADD COLUMN IF NOT EXISTS created timestamp DEFAULT now(),
    ADD COLUMN IF NOT EXISTS creator text DEFAULT SESSION_USER;

SELECT pg_temp.vesk_table('bmdocs', 'idbmdoc');
ALTER TABLE bmdocs
    ADD COLUMN IF NOT EXISTS doctype varchar(1) NOT NULL DEFAULT 'D',
    ADD COLUMN IF NOT EXISTS number varchar(40),
    ADD COLUMN IF NOT EXISTS uniqueseq integer,
    ADD COLUMN IF NOT EXISTS ordernumber varchar(30),
    ADD COLUMN IF NOT EXISTS title varchar(200),
    ADD COLUMN IF NOT EXISTS attributes text,
    ADD COLUMN IF NOT EXISTS datedoc date,
    ADD COLUMN IF NOT EXISTS datedue date,
    ADD COLUMN IF NOT EXISTS datepaid date,
    ADD COLUMN IF NOT EXISTS amountgross double precision,
    ADD COLUMN IF NOT EXISTS amountvat double precision,
    ADD COLUMN IF NOT EXISTS amountit double precision,
    ADD COLUMN IF NOT EXISTS amountpaid double precision,
    ADD COLUMN IF NOT EXISTS vatrate double precision,
    ADD COLUMN IF NOT EXISTS currency varchar(3),
    ADD COLUMN IF NOT EXISTS currency_rate double precision,
    ADD COLUMN IF NOT EXISTS idad integer,
    ADD COLUMN IF NOT EXISTS idsociete integer NOT NULL,
    ADD COLUMN IF NOT EXISTS idbmactivity integer,
    ADD COLUMN IF NOT EXISTS idbmdocparent integer,
    ADD COLUMN IF NOT EXISTS hideworks boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS generaterights boolean DEFAULT true,
    ADD COLUMN IF NOT EXISTS oldclientname varchar(100),
    ADD COLUMN IF NOT EXISTS created timestamp DEFAULT now(),
    ADD COLUMN IF NOT EXISTS creator text DEFAULT SESSION_USER;
SELECT pg_temp.vesk_constraint('bmdocs', 'bmdocs_doctype_check', $c$CHECK (doctype IN ('D', 'F'))$c$);
SELECT pg_temp.vesk_constraint('bmdocs', 'bmdocs_number_key', 'UNIQUE (idsociete, doctype, number)');

SELECT pg_temp.vesk_table('bmdocitem', 'idbmdocitem');
ALTER TABLE bmdocitem
    ADD COLUMN IF NOT EXISTS idbmdoc integer NOT NULL,
    ADD COLUMN IF NOT EXISTS idoeu integer,
    ADD COLUMN IF NOT EXISTS duration integer,
    ADD COLUMN IF NOT EXISTS unitprice double precision,
    ADD COLUMN IF NOT EXISTS units integer,
    ADD COLUMN IF NOT EXISTS price double precision,
    ADD COLUMN IF NOT EXISTS oldsongref varchar(200),
    ADD COLUMN IF NOT EXISTS idcodeoeuvre integer,
    ADD COLUMN IF NOT EXISTS created timestamp DEFAULT now(),
    ADD COLUMN IF NOT EXISTS creator text DEFAULT SESSION_USER;
SELECT pg_temp.vesk_constraint('bmdocitem', 'bmdocitem_idbmdoc_idoeu_key', 'UNIQUE (idbmdoc, idoeu)');

SELECT pg_temp.vesk_table('bmdocspayments', 'idbmdocspayment');
ALTER TABLE bmdocspayments
    ADD COLUMN IF NOT EXISTS idbmdoc integer NOT NULL,
    ADD COLUMN IF NOT EXISTS datepaid date,
    ADD COLUMN IF NOT EXISTS description varchar(100),
    ADD COLUMN IF NOT EXISTS amount double precision,
    ADD COLUMN IF NOT EXISTS created timestamp DEFAULT now(),
    ADD COLUMN IF NOT EXISTS creator text DEFAULT SESSION_USER;

-- ---------------------------------------------------------------------------
-- List templates

SELECT pg_temp.vesk_table('listtemplates', 'idlisttemplate', 'listtemplates_idlisttemplate_seq');
ALTER TABLE listtemplates
    ADD COLUMN IF NOT EXISTS name varchar(50),
    ADD COLUMN IF NOT EXISTS maintable varchar(100),
    ADD COLUMN IF NOT EXISTS virtualtablename varchar(100);

SELECT pg_temp.vesk_table('ltfields', 'idltfield');
ALTER TABLE ltfields
    ADD COLUMN IF NOT EXISTS idlisttemplate integer NOT NULL,
    ADD COLUMN IF NOT EXISTS fieldname varchar(100);

-- ---------------------------------------------------------------------------
-- Foreign keys. Detail rows that mean nothing without their parent go with
-- it (CASCADE); a reference whose loss would silently drop business data
-- (share chains, rates on works, money, invoices) stops the delete
-- (RESTRICT); royalty lines only lose their match (SET NULL).

SELECT pg_temp.vesk_constraint('codesoeuvres', 'codesoeuvres_idoeu_fkey', 'FOREIGN KEY (idoeu) REFERENCES oeu (idoeu) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('subtitles', 'subtitles_idoeu_fkey', 'FOREIGN KEY (idoeu) REFERENCES oeu (idoeu) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('copyrightad', 'copyrightad_idoeu_fkey', 'FOREIGN KEY (idoeu) REFERENCES oeu (idoeu) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('copyrightad', 'copyrightad_idad_fkey', 'FOREIGN KEY (idad) REFERENCES ad (idad) ON DELETE RESTRICT');
SELECT pg_temp.vesk_constraint('royaltiesad', 'royaltiesad_idoeu_fkey', 'FOREIGN KEY (idoeu) REFERENCES oeu (idoeu) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('royaltiesad', 'royaltiesad_idcontrat_fkey', 'FOREIGN KEY (idcontrat) REFERENCES contrats (idcontrat) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('royaltiesad', 'royaltiesad_idad_fkey', 'FOREIGN KEY (idad) REFERENCES ad (idad) ON DELETE RESTRICT');
SELECT pg_temp.vesk_constraint('royaltiesad', 'royaltiesad_iddyncondition_fkey', 'FOREIGN KEY (iddyncondition) REFERENCES dynconditions (iddyncondition) ON DELETE RESTRICT');
SELECT pg_temp.vesk_constraint('oegroupes', 'oegroupes_idgroupe_fkey', 'FOREIGN KEY (idgroupe) REFERENCES groupes (idgroupe) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('oegroupes', 'oegroupes_idoeu_fkey', 'FOREIGN KEY (idoeu) REFERENCES oeu (idoeu) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('taglinks', 'taglinks_idtag_fkey', 'FOREIGN KEY (idtag) REFERENCES tags (idtag) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('taglinks', 'taglinks_idoeu_fkey', 'FOREIGN KEY (idoeu) REFERENCES oeu (idoeu) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('taglinks', 'taglinks_idgroupe_fkey', 'FOREIGN KEY (idgroupe) REFERENCES groupes (idgroupe) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('taglinks', 'taglinks_idright_fkey', 'FOREIGN KEY (idright) REFERENCES rights (idright) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('importdetails', 'importdetails_idoeu_fkey', 'FOREIGN KEY (idoeu) REFERENCES oeu (idoeu) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('exports_oeuvres', 'exports_oeuvres_idexport_fkey', 'FOREIGN KEY (idexport) REFERENCES exports (idexport) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('exports_oeuvres', 'exports_oeuvres_idoeu_fkey', 'FOREIGN KEY (idoeu) REFERENCES oeu (idoeu) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('doeu', 'doeu_idoeu_fkey', 'FOREIGN KEY (idoeu) REFERENCES oeu (idoeu) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('doeu', 'doeu_id_disque_fkey', 'FOREIGN KEY (id_disque) REFERENCES disques (id_disque) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('foeu', 'foeu_idoeu_fkey', 'FOREIGN KEY (idoeu) REFERENCES oeu (idoeu) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('foeu', 'foeu_idfilm_fkey', 'FOREIGN KEY (idfilm) REFERENCES films (idfilm) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('exploitations_pubs', 'exploitations_pubs_idoeu_fkey', 'FOREIGN KEY (idoeu) REFERENCES oeu (idoeu) ON DELETE RESTRICT');
SELECT pg_temp.vesk_constraint('exploitations_cine_oeuvres', 'exploitations_cine_oeuvres_film_fkey', 'FOREIGN KEY (id_exploit_cine_film) REFERENCES exploitations_cine_films (id_exploit_cine_film) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('exploitations_cine_autorisations', 'exploitations_cine_autorisations_film_fkey', 'FOREIGN KEY (id_exploit_cine_film) REFERENCES exploitations_cine_films (id_exploit_cine_film) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('rights', 'rights_idoeu_fkey', 'FOREIGN KEY (idoeu) REFERENCES oeu (idoeu) ON DELETE SET NULL');
SELECT pg_temp.vesk_constraint('bmdocitem', 'bmdocitem_idbmdoc_fkey', 'FOREIGN KEY (idbmdoc) REFERENCES bmdocs (idbmdoc) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('bmdocitem', 'bmdocitem_idoeu_fkey', 'FOREIGN KEY (idoeu) REFERENCES oeu (idoeu) ON DELETE RESTRICT');
SELECT pg_temp.vesk_constraint('bmdocspayments', 'bmdocspayments_idbmdoc_fkey', 'FOREIGN KEY (idbmdoc) REFERENCES bmdocs (idbmdoc) ON DELETE RESTRICT');
SELECT pg_temp.vesk_constraint('bmdocs', 'bmdocs_idsociete_fkey', 'FOREIGN KEY (idsociete) REFERENCES societes (idsociete) ON DELETE RESTRICT');
SELECT pg_temp.vesk_constraint('codesad', 'codesad_idad_fkey', 'FOREIGN KEY (idad) REFERENCES ad (idad) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('groupesadlink', 'groupesadlink_idadgroupe_fkey', 'FOREIGN KEY (idadgroupe) REFERENCES ad (idad) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('groupesadlink', 'groupesadlink_idadmembre_fkey', 'FOREIGN KEY (idadmembre) REFERENCES ad (idad) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('deceasedadlinks', 'deceasedadlinks_idaddeceased_fkey', 'FOREIGN KEY (idaddeceased) REFERENCES ad (idad) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('deceasedadlinks', 'deceasedadlinks_idadalive_fkey', 'FOREIGN KEY (idadalive) REFERENCES ad (idad) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('creditsex', 'creditsex_idad_fkey', 'FOREIGN KEY (idad) REFERENCES ad (idad) ON DELETE RESTRICT');
SELECT pg_temp.vesk_constraint('payments', 'payments_idad_fkey', 'FOREIGN KEY (idad) REFERENCES ad (idad) ON DELETE RESTRICT');
SELECT pg_temp.vesk_constraint('soldes', 'soldes_idad_fkey', 'FOREIGN KEY (idad) REFERENCES ad (idad) ON DELETE RESTRICT');
SELECT pg_temp.vesk_constraint('ctract', 'ctract_idcontrat_fkey', 'FOREIGN KEY (idcontrat) REFERENCES contrats (idcontrat) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('ctract', 'ctract_idad_fkey', 'FOREIGN KEY (idad) REFERENCES ad (idad) ON DELETE RESTRICT');
SELECT pg_temp.vesk_constraint('ctractorspros', 'ctractorspros_idcontrat_fkey', 'FOREIGN KEY (idcontrat) REFERENCES contrats (idcontrat) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('ctractspec', 'ctractspec_idcontrat_fkey', 'FOREIGN KEY (idcontrat) REFERENCES contrats (idcontrat) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('ltfields', 'ltfields_idlisttemplate_fkey', 'FOREIGN KEY (idlisttemplate) REFERENCES listtemplates (idlisttemplate) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('dyncondfields', 'dyncondfields_iddyncondition_fkey', 'FOREIGN KEY (iddyncondition) REFERENCES dynconditions (iddyncondition) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('tisningroups', 'tisningroups_idcountrygroup_fkey', 'FOREIGN KEY (idcountrygroup) REFERENCES countrygroups (idcountrygroup) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('thirdpartysprd', 'thirdpartysprd_idthirdparty_fkey', 'FOREIGN KEY (idthirdparty) REFERENCES thirdparty (idthirdparty) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('groupesdisqueslink', 'groupesdisqueslink_group_fkey', 'FOREIGN KEY (id_groupesdisques) REFERENCES groupesdisques (id_groupesdisques) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('groupesdisqueslink', 'groupesdisqueslink_disc_fkey', 'FOREIGN KEY (id_disque) REFERENCES disques (id_disque) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('groupesdisquessuivi', 'groupesdisquessuivi_group_fkey', 'FOREIGN KEY (id_groupesdisques) REFERENCES groupesdisques (id_groupesdisques) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('bmactproperties', 'bmactproperties_idbmactivity_fkey', 'FOREIGN KEY (idbmactivity) REFERENCES bmactivities (idbmactivity) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('bmacttemplates', 'bmacttemplates_idbmactivity_fkey', 'FOREIGN KEY (idbmactivity) REFERENCES bmactivities (idbmactivity) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('rubsdugroupe', 'rubsdugroupe_idgrouperub_fkey', 'FOREIGN KEY (idgrouperub) REFERENCES groupesrubriques (idgrouperub) ON DELETE CASCADE');
SELECT pg_temp.vesk_constraint('listitems', 'listitems_listname_fkey', 'FOREIGN KEY (listname) REFERENCES lists (listname) ON DELETE CASCADE ON UPDATE CASCADE');
