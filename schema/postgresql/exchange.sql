-- Project-exchange database for PostgreSQL. Names are unquoted so they match in any letter case; each
-- unique id has an index of its own (for the max queries) and with ProjectID a key (for the lookups).

CREATE TABLE Project_Information (
  ProjectID integer,
  ProjectName varchar(255),
  StartDate timestamp,
  FinishDate timestamp,
  Subject varchar(255),
  Version integer,
  DurationEnteredIn integer,
  PRIMARY KEY (ProjectID)
);

CREATE TABLE Task_Information (
  ProjectID integer,
  TaskID integer,
  TaskUniqueID integer,
  Name varchar(255),
  StartDate timestamp,
  BaselineStart timestamp,
  FinishDate timestamp,
  BaselineFinish timestamp,
  ActualStart timestamp,
  ActualFinish timestamp,
  Created timestamp,
  Cost double precision,
  ActualCost double precision,
  Duration integer,
  OutlineLevel integer,
  PercentComplete smallint,
  DurationDisplayUnits smallint,
  Notes varchar(255),
  Priority varchar(255),
  PRIMARY KEY (ProjectID, TaskUniqueID)
);
CREATE INDEX Task_Information_taskuniqueid ON Task_Information (TaskUniqueID);

CREATE TABLE Resource_Information (
  ProjectID integer,
  ResourceID integer,
  ResourceUniqueID integer,
  Name varchar(255),
  AvailableFrom timestamp,
  AvailableTo timestamp,
  Notes varchar(255),
  StandardRate double precision,
  OvertimeRate double precision,
  PRIMARY KEY (ProjectID, ResourceUniqueID)
);
CREATE INDEX Resource_Information_resourceuniqueid ON Resource_Information (ResourceUniqueID);

CREATE TABLE Assignment_Information (
  ProjectID integer,
  TaskUniqueID integer,
  ResourceUniqueID integer,
  AssignmentUniqueID integer,
  StartDate timestamp,
  FinishDate timestamp,
  BaselineStart timestamp,
  BaselineFinish timestamp,
  ActualFinish timestamp,
  ActualStart timestamp,
  Confirmed smallint,
  Flag1 double precision DEFAULT 0,
  PRIMARY KEY (ProjectID, AssignmentUniqueID)
);
CREATE INDEX Assignment_Information_assignmentuniqueid ON Assignment_Information (AssignmentUniqueID);

CREATE TABLE Task_Dependencies (
  ProjectID integer,
  PredecessorTaskUniqueID integer,
  DependencyUniqueID integer,
  LinkLag integer,
  SuccessorTaskUniqueID integer,
  LinkType smallint,
  PRIMARY KEY (ProjectID, DependencyUniqueID)
);
CREATE INDEX Task_Dependencies_dependencyuniqueid ON Task_Dependencies (DependencyUniqueID);

CREATE TABLE Calendars (
  CalendarUniqueID integer,
  ProjectID integer,
  CalendarName varchar(255),
  IsBaseCalendar integer,
  PRIMARY KEY (ProjectID, CalendarUniqueID)
);
CREATE INDEX Calendars_calendaruniqueid ON Calendars (CalendarUniqueID);

CREATE TABLE Calendar_Working_Times (
  ProjectID integer,
  UniqueID integer,
  CalendarUniqueID integer,
  FromTime1 timestamp,
  ToTime1 timestamp,
  FromTime2 timestamp,
  ToTime2 timestamp,
  FromTime3 timestamp,
  ToTime3 timestamp,
  Working smallint,
  DayofWeek smallint,
  PRIMARY KEY (ProjectID, UniqueID)
);
CREATE INDEX Calendar_Working_Times_uniqueid ON Calendar_Working_Times (UniqueID);
CREATE INDEX Calendar_Working_Times_cal ON Calendar_Working_Times (ProjectID, CalendarUniqueID);

CREATE TABLE Calendar_Exceptions (
  ProjectID integer,
  UniqueID integer,
  CalendarUniqueID integer,
  FromDate timestamp,
  ToDate timestamp,
  Working smallint,
  PRIMARY KEY (ProjectID, UniqueID)
);
CREATE INDEX Calendar_Exceptions_uniqueid ON Calendar_Exceptions (UniqueID);

CREATE TABLE Task_Percent_Complete (
  ProjectID integer,
  UniqueID integer,
  TaskUniqueID integer,
  PercentCompleted integer,
  PRIMARY KEY (ProjectID, UniqueID)
);
CREATE INDEX Task_Percent_Complete_uniqueid ON Task_Percent_Complete (UniqueID);
